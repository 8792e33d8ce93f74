#pragma once

#include <functional>

#include "app/views/anchor/AnchorScreen.h"

namespace kestrova::app {

class AppModel;
class DevicesScreen;
class HelpRow;

// The Anchor pane's Devices screen: the devices screen in the pane's sub-screen frame,
// under a lead that follows the link, and a card that opens the help on devices.
class AnchorPhoneScreen : public AnchorScreen {
    Q_OBJECT

public:
    static constexpr int helpGap = 10;

    AnchorPhoneScreen(AppModel& model, std::function<void()> onBack,
                      std::function<void()> onExplainDevices, QWidget* parent = nullptr);

    DevicesScreen* devices() const { return devices_; }
    HelpRow* helpRow() const { return help_; }

private:
    static QWidget* makeContent(AppModel& model, std::function<void()> onExplainDevices);
    void refreshLead();

    AppModel& model_;
    DevicesScreen* devices_;
    HelpRow* help_;
};

}  // namespace kestrova::app
