#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <map>

class QWindow;

namespace kestrova {

// Whether any part of a top-level window is on screen. Without a compositor Qt calls a
// window buried under others exposed, so on X11 this asks the server for the window's
// visibility changes and keeps its last word on each window. Elsewhere a window is never
// reported covered.
class WindowVisibility : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static WindowVisibility& instance();

    // Starts hearing the server on `window`'s visibility once it has a native window.
    void watch(QWindow* window);
    bool fullyCovered(const QWindow* window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed(QWindow* window);

private:
    WindowVisibility();
    std::map<std::uint32_t, bool> covered_;
};

}  // namespace kestrova
