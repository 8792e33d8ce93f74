// kestrova-screens: the application's screens on memory backends with a sample state.
//   kestrova-screens --list
//   kestrova-screens NAME [--size WxH] [--at SECONDS] [--grab FILE.png]
// With --grab it draws the screen once, saves it and quits (works with
// QT_QPA_PLATFORM=offscreen). --at sets the sample's clock (seconds since 1970), so a
// render can meet the running program, whose clock reads the kernel and cannot be moved.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/views/preview/PreviewShow.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/EmberLook.h"

namespace {

std::optional<QSize> parseSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    bool wide = false;
    bool tall = false;
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const QSize size(parts[0].toInt(&wide), parts[1].toInt(&tall));
    if (!wide || !tall || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrova;
    using namespace kestrova::app;
    // The options are read before any window system is asked for, so that --help and
    // --list answer where no display is.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the screens."));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Show it at WxH."), QStringLiteral("WxH"));
    const QCommandLineOption grab(QStringLiteral("grab"),
                                  QStringLiteral("Save the screen to FILE and quit."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("The sample's moment, seconds since 1970."),
                                QStringLiteral("SECONDS"));
    parser.addOptions({list, sizeOption, grab, at});
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The screen to show."));
    {
        QCoreApplication reading(argc, argv);
        parser.process(arguments);
    }

    const std::vector<ScreenPreview> previews = screenPreviews();
    if (parser.isSet(list) || parser.positionalArguments().size() != 1) {
        for (const ScreenPreview& preview : previews) {
            std::printf("%s\n", preview.name.c_str());
        }
        return parser.isSet(list) ? 0 : 2;
    }
    const std::string name = parser.positionalArguments().front().toStdString();
    const auto found = std::find_if(previews.begin(), previews.end(),
                                    [&](const ScreenPreview& preview) { return preview.name == name; });
    if (found == previews.end()) {
        std::fprintf(stderr, "kestrova-screens: no screen named %s (see --list)\n", name.c_str());
        return 2;
    }
    QSize size;
    if (parser.isSet(sizeOption)) {
        const auto asked = parseSize(parser.value(sizeOption));
        if (!asked) {
            std::fprintf(stderr, "kestrova-screens: --size wants WIDTHxHEIGHT\n");
            return 2;
        }
        size = *asked;
    }

    std::optional<Date> moment;
    if (parser.isSet(at)) {
        bool number = false;
        const qlonglong seconds = parser.value(at).toLongLong(&number);
        if (!number) {
            std::fprintf(stderr, "kestrova-screens: --at wants seconds since 1970\n");
            return 2;
        }
        moment = Date::fromSeconds(double(seconds));
    }

    QApplication application(argc, argv);
    EmberLook::apply();  // the program's own look, nothing more
    const PreviewShow shown = showPreview(*found, size, moment);
    if (parser.isSet(grab)) {
        shown.settle();
        return shown.picture().save(parser.value(grab)) ? 0 : 1;
    }
    return QApplication::exec();
}
