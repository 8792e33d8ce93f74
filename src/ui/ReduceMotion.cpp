/*
 * Holds one process-wide flag, seeded on first use from the desktop's setting and changed later
 * through setOn(), which signals only a real change. That first use runs an external tool and can
 * block the caller for about a second.
 */
#include "ui/ReduceMotion.h"

#include <QProcess>
#include <QStandardPaths>

namespace kestrova {

namespace {

std::optional<bool> readDesktopSetting() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations")});
    // A timeout leaves the process running, so it is killed before its object goes away. No answer
    // means reduce motion stays off.
    if (!process.waitForFinished(1000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    return ReduceMotion::fromEnableAnimations(QString::fromUtf8(process.readAllStandardOutput()));
}

}  // namespace

ReduceMotion::ReduceMotion() : on_(readDesktopSetting().value_or(false)) {}

ReduceMotion& ReduceMotion::instance() {
    static ReduceMotion setting;
    return setting;
}

void ReduceMotion::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    emit changed(on);
}

std::optional<bool> ReduceMotion::fromEnableAnimations(QStringView output) {
    // The tool ends its output with a newline, which would defeat the exact comparisons.
    const QStringView value = output.trimmed();
    if (value == u"false") {
        return true;
    }
    if (value == u"true") {
        return false;
    }
    return std::nullopt;
}

}  // namespace kestrova
