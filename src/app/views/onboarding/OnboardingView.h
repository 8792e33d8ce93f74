#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/views/onboarding/OnboardingFlow.h"
#include "core/hourglass/HourglassState.h"

class QAbstractButton;
class QScrollArea;
class QVariantAnimation;

namespace kestrova {
class EmberGlassButton;
class EmberWall;
class LivingHourglass;
class NotificationCenter;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class BothOption;
class HelpText;
class OnboardingMark;
class StartRow;

// What onboarding hands on. It stores nothing itself.
struct OnboardingActions {
    // Asks the desktop's notification service whether it will show notices; the
    // completion may run on any thread, and a failure answers false.
    std::function<void(std::function<void(bool granted)>)> askNotifications;
    // Records the answer (the model's notificationsGranted).
    std::function<void(bool granted)> recordNotifications;
    // Stores the half the main window opens on and whether both halves are wanted.
    std::function<void(Half half, bool both)> chooseStart;
    // Marks onboarding finished and turns on launch at login and the watchdog.
    std::function<void()> finishOnboarding;
};

// Asking and recording go through the notification port and the model; the model
// has no call yet for the start half or the end of onboarding, so those are given.
OnboardingActions onboardingActions(AppModel& model, NotificationCenter& notifications,
                                    std::function<void(Half, bool)> chooseStart,
                                    std::function<void()> finishOnboarding);

// The first thing a new user sees: the promise pane, then the start pane, beside a
// large mark. Return clicks the pane's default button.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    static constexpr int markWidth = 170;
    static constexpr int markHeight = 200;
    static constexpr int paneWidth = 460;
    static constexpr int gap = 40;

    // The one hourglass both panes show.
    static HourglassState markState();

    explicit OnboardingView(OnboardingActions actions, QWidget* parent = nullptr);

    const OnboardingFlow& flow() const { return flow_; }
    QWidget* promisePane() const { return promisePane_; }
    QWidget* startPane() const { return startPane_; }
    EmberGlassButton* startButton() const { return startButton_; }
    StartRow* anchorRow() const { return anchorRow_; }
    StartRow* rulesRow() const { return rulesRow_; }
    BothOption* bothOption() const { return bothOption_; }
    EmberGlassButton* finishButton() const { return finishButton_; }
    EmberGlassButton* backButton() const { return backButton_; }
    OnboardingMark* mark() const { return mark_; }
    QScrollArea* scroll() const { return scroll_; }
    HelpText* promiseNote() const { return promiseNote_; }
    // Whether a service manager reopens a killed Kestrova here, which the note promises
    // only then.
    void setReopens(bool reopens);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPromisePane();
    QWidget* buildStartPane();
    void askForNotifications();
    void takeAnswer(bool granted);
    void finish();
    void refresh();

    OnboardingActions actions_;
    OnboardingFlow flow_;
    EmberWall* wall_;
    OnboardingMark* mark_;
    QScrollArea* scroll_;
    QWidget* promisePane_;
    QWidget* startPane_;
    EmberGlassButton* startButton_ = nullptr;
    HelpText* promiseNote_ = nullptr;
    StartRow* anchorRow_ = nullptr;
    StartRow* rulesRow_ = nullptr;
    BothOption* bothOption_ = nullptr;
    EmberGlassButton* finishButton_ = nullptr;
    EmberGlassButton* backButton_ = nullptr;
};

// The illustration beside the panes: a large living hourglass on the promise pane;
// on the start pane the anchor beside a small hourglass, the chosen half lit.
class OnboardingMark : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingMark(QWidget* parent = nullptr);
    ~OnboardingMark() override;

    static constexpr int litMilliseconds = 250;
    // How far the largest glow reaches past its figure (Qt's blur radius).
    static constexpr int glowReach = 2 * 32;

    // Where the figures stand, over the mark in its parent.
    QWidget* stage() const { return stage_; }

    // A change of the lit half on the start pane fades over a quarter second,
    // unless motion is reduced; a change of pane is immediate.
    void setPane(OnboardingFlow::Pane pane, bool anchorLit);
    bool showsStart() const { return showsStart_; }
    bool anchorLit() const { return anchorLit_; }
    // 1 with the anchor fully lit, 0 with the hourglass fully lit.
    double litProgress() const { return litProgress_; }

protected:
    bool event(QEvent* event) override;

private:
    static int markWidth() { return OnboardingView::markWidth; }
    static int markHeight() { return OnboardingView::markHeight; }
    static QSize stageSize();
    void applyLit(double progress);

    QPointer<QWidget> stage_;
    QVariantAnimation* animation_;
    double litProgress_ = 1;
    QWidget* promise_;
    QWidget* start_;
    QWidget* anchor_;
    QWidget* smallHourglass_;
    bool showsStart_ = false;
    bool anchorLit_ = true;
};

}  // namespace kestrova::app
