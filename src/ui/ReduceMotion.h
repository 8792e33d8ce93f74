#pragma once

#include <QObject>
#include <QStringView>
#include <optional>

namespace kestrova {

// The application's one reduce-motion setting, which the wall and every
// animation of the kit obey. It starts from the desktop's "enable animations"
// setting where the desktop has one, and can be set afterwards.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static ReduceMotion& instance();
    static bool isOn() { return instance().on_; }
    void setOn(bool on);

    // Reads the output of `gsettings get org.gnome.desktop.interface
    // enable-animations`: animations off means reduce motion on.
    static std::optional<bool> fromEnableAnimations(QStringView output);

signals:
    void changed(bool on);

private:
    ReduceMotion();
    bool on_ = false;
};

}  // namespace kestrova
