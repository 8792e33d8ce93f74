#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/views/anchor/AnchorGuideAction.h"
#include "app/views/anchor/AnchorPaneRows.h"
#include "core/kit/AddChoice.h"
#include "ui/AddChoicePopover.h"

class QBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kestrova {
class AnchorGlyph;
class CautionBanner;
class EmberGlassButton;
class Eyebrow;
class Footnote;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class GuideButton;
class GuideCard;
class HelpText;
class SettingsRowButton;

// The detail of the Anchor half: while the set-up guide is unfinished, the guide
// alone; then the state card with its drop button, the settings rows and the
// footnote; and in their place, the schedule, scope or devices screen a row opens.
// Every value is read from the model and redrawn in place on its changes; its one
// change of the state is the drop, through the model.
class AnchorPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 620;

    // `onChooseApps`: add an application or a website to what the Anchor holds.
    // `onExplainDevices`: open the help on devices.
    AnchorPane(AppModel& model, std::function<void(AddChoice)> onChooseApps,
               std::function<void()> onExplainDevices, QWidget* parent = nullptr);

    AnchorPaneRows::Body body() const;
    std::optional<AnchorPaneRows::Screen> screen() const { return screen_; }
    void open(AnchorPaneRows::Screen screen);
    void back();
    void drop();

    // The guide and its parts.
    GuideCard* guideCard() const { return guideCard_; }
    CautionBanner* caution() const { return caution_; }
    GuideButton* checkAgainButton() const { return guideAction_->checkAgainButton(); }
    HelpText* linkDetail() const { return guideAction_->linkDetail(); }
    GuideButton* chooseAppsButton() const { return guideAction_->chooseAppsButton(); }
    EmberGlassButton* guideDropButton() const { return guideAction_->dropButton(); }
    AddChoicePopover* addChoice() const { return asking_; }

    // The set-up pane and its parts.
    AnchorGlyph* glyph() const { return glyph_; }
    QString eyebrowText() const;
    QString stateLineText() const;
    EmberGlassButton* dropButton() const { return drop_; }
    SettingsRowButton* settingsRow(AnchorPaneRows::Screen screen) const;
    QString footnoteText() const;
    // The sub-screen on show, if any.
    QWidget* subScreen() const { return subScreen_; }

    // The "Anchor" alert while a refusal is shown.
    QMessageBox* alert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildGuide();
    QWidget* buildSetUp();
    QWidget* buildStateCard();
    QWidget* makeSubScreen(AnchorPaneRows::Screen screen);
    void askWhatToChoose();
    void refresh();
    void refreshGuide(const HalfGuide& guide);
    void refreshSetUp();
    void showRefusal(const std::string& message);

    AppModel& model_;
    std::function<void(AddChoice)> onChooseApps_;
    std::function<void()> onExplainDevices_;
    std::optional<AnchorPaneRows::Screen> screen_;

    QStackedLayout* stack_;
    QWidget* guidePage_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;

    CautionBanner* caution_ = nullptr;
    GuideCard* guideCard_ = nullptr;
    AnchorGuideAction* guideAction_ = nullptr;
    QPointer<AddChoicePopover> asking_;

    QWidget* setUp_ = nullptr;
    QBoxLayout* stateRow_ = nullptr;
    QBoxLayout* stateColumn_ = nullptr;
    AnchorGlyph* glyph_ = nullptr;
    Eyebrow* eyebrow_ = nullptr;
    HelpText* stateLine_ = nullptr;
    EmberGlassButton* drop_ = nullptr;
    std::array<SettingsRowButton*, 3> rows_{};
    QBoxLayout* footnoteHost_ = nullptr;
    Footnote* footnote_ = nullptr;
    QWidget* subScreen_ = nullptr;

    QPointer<QMessageBox> alert_;
};

}  // namespace kestrova::app
