#pragma once

#include <QObject>
#include <QPointer>

#include "ui/Motion.h"

class QWidget;

namespace kestrova {

// Brings a widget in and takes it out with a fade combined with a slide from its top
// edge, along a spring. Coming in, the widget takes its room in the layout at once, so a
// card springing to its new height counts it, and is drawn sliding down into that room
// while it fades in. Going out, it leaves the layout at once, so the card's new height is
// already without it; a picture of it stands in its room, which closes as the card
// shrinks, sliding back up through the top edge while it fades out. The picture takes no
// clicks. The widget sits in a box layout of its parent.
class FadeSlide : public QObject {
public:
    FadeSlide(QWidget& widget, Spring spring, bool shown);
    ~FadeSlide() override;

    // `animated` false, reduce motion on or the widget's window not on screen: the change
    // lands at once. A change while the last one still moves goes on from where it is.
    void setShown(bool shown, bool animated);
    bool isShown() const { return shown_; }
    bool isRunning() const { return motion_.isRunning(); }
    // How far in the widget (or its picture) is drawn, 0 to 1: its opacity, and the share
    // of its height it has come down.
    double visible() const { return visible_; }
    // How far above its room it is drawn, in pixels.
    int offset() const;
    // The picture standing in for the widget going out, while it moves.
    QWidget* standIn() const { return standIn_; }

private:
    void step(double progress);
    void land();
    bool leaveStandIn();
    void dropStandIn();

    QWidget& widget_;
    Motion motion_;
    bool shown_;
    double from_;
    double to_;
    double visible_;
    QPointer<QWidget> standIn_;
};

}  // namespace kestrova
