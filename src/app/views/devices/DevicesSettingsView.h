#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;

namespace kestrova::app {

class AppModel;
class DevicesScreen;
class HelpText;

// The settings sheet's Devices page: a way back to the sheet, then a lead that follows
// the link over the devices screen, in one scrolling column.
class DevicesSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int leadGap = 10;

    DevicesSettingsView(AppModel& model, std::function<void()> onBack, QWidget* parent = nullptr);

    QAbstractButton* backButton() const { return back_; }
    QString lead() const;
    DevicesScreen* devices() const { return devices_; }

private:
    void refreshLead();

    AppModel& model_;
    QAbstractButton* back_;
    HelpText* lead_;
    DevicesScreen* devices_;
};

}  // namespace kestrova::app
