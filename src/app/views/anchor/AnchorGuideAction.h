#pragma once

#include <QWidget>
#include <functional>

namespace kestrova {
class EmberGlassButton;
}

namespace kestrova::app {

class AppModel;
class GuideButton;
class HelpText;

// What stands under the Anchor guide's live step: "Check again" over the link's state,
// "Choose apps", or the drop button; nothing once every step is done. The pane and the
// guide card's renders both carry this one.
class AnchorGuideAction : public QWidget {
    Q_OBJECT

public:
    AnchorGuideAction(AppModel& model, std::function<void()> onChooseApps,
                      std::function<void()> onDrop, QWidget* parent = nullptr);

    // Shows the piece for the model's live step and the link's state as the model has it.
    void refresh();

    GuideButton* checkAgainButton() const { return checkAgain_; }
    // The link's state on show: muted, or in ember while the sync folder is out of reach.
    HelpText* linkDetail() const;
    GuideButton* chooseAppsButton() const { return chooseApps_; }
    EmberGlassButton* dropButton() const { return drop_; }

private:
    AppModel& model_;
    QWidget* checkAgainBox_;
    GuideButton* checkAgain_;
    HelpText* linkDetailMuted_;
    HelpText* linkDetailEmber_;
    GuideButton* chooseApps_;
    EmberGlassButton* drop_;
};

}  // namespace kestrova::app
