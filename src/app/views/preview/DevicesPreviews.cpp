#include <QCoreApplication>
#include <QVBoxLayout>
#include <memory>

#include "app/views/anchor/AnchorPane.h"
#include "app/views/anchor/AnchorPhoneScreen.h"
#include "app/views/devices/DevicesScreen.h"
#include "app/views/devices/DevicesSettingsView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/sheetkit/LinkTrafficView.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "ui/EmberWall.h"

namespace kestrova::app {

namespace {

Uuid additionID(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x7A;
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// This computer on the link beside a phone that holds a key and a second computer.
void linkDevices(PreviewModel& preview) {
    const std::unique_ptr<CloudKeyValueStore> cloud = preview.cloud().device();
    LinkContext link{preview.defaults(), *cloud, [](std::string_view) {}, "desk"};
    const Date now = preview.clock().now();
    DeviceLink::enroll(link, "desk", now);
    AnchorCloud::write(*cloud, "kestrova.device.PHONE",
                       LinkedDevice{"PHONE", "Pocket", AnchorRecord::Platform::phone,
                                    now.adding(-86400 * 3), now.adding(-240), true});
    AnchorCloud::write(*cloud, "kestrova.device.STUDIO",
                       LinkedDevice{"STUDIO", "studio", AnchorRecord::Platform::mac,
                                    now.adding(-86400), now.adding(-7200), false});
    preview.model().finishGuide(Half::anchor);
    preview.model().checkLink();
}

// One arrival from the phone and one addition of this computer's, both of the Anchor
// half, and one of the Rules half that the Anchor's card leaves out.
void waitingTraffic(PreviewModel& preview) {
    SharedAdditions::Landing arrival;
    arrival.addition.id = additionID(1);
    arrival.addition.title = "example.com";
    arrival.addition.hosts = {"example.com"};
    arrival.addition.half = Half::anchor;
    arrival.addition.origin = "PHONE";
    arrival.addition.platform = AnchorRecord::Platform::phone;
    arrival.hosts = {"example.com"};
    arrival.joinsAnchor = true;
    SharedAddition mine;
    mine.id = additionID(2);
    mine.title = "Feeds";
    mine.isApp = true;
    mine.bundleIDs = {"org.example.feeds"};
    mine.half = Half::anchor;
    mine.origin = preview.model().deviceID();
    SharedAddition rules = mine;
    rules.id = additionID(3);
    rules.title = "Chat";
    rules.half = Half::rules;
    arrival.addition.sequence = 1;
    arrival.addition.addedAt = preview.clock().now().adding(-600);
    // The arrival waits in the phone's ring, where the model's link checks find it.
    const std::unique_ptr<CloudKeyValueStore> cloud = preview.cloud().device();
    AnchorCloud::write(*cloud, "kestrova.adds.PHONE", SharedAdditionRing{{arrival.addition}});
    preview.model().checkLink();
    if (preview.model().arrivals().empty()) {
        preview.model().setArrivals({arrival});
    }
    preview.model().setOutgoing({mine, rules});
}

// A bare screen on the window's wall, with the pane's margins.
QWidget* onWall(QWidget* screen) {
    auto* wall = new EmberWall;
    auto* column = new QVBoxLayout(wall);
    column->setContentsMargins(28, 20, 28, 20);
    column->addWidget(screen);
    column->addStretch(1);
    return wall;
}

QWidget* phoneScreen(PreviewModel& preview) {
    auto* pane = new AnchorPane(preview.model(), [](AddChoice) {}, [] {});
    pane->open(AnchorPaneRows::Screen::phone);
    // The pane's scroll area settles its content's height over a few passes of the
    // event loop, as it does in the running window before anyone looks.
    pane->resize(560, 600);
    pane->show();
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::processEvents();
    }
    return pane;
}

// The page as the settings sheet shows it, below the sheet's own title bar.
QWidget* settingsPage(PreviewModel& preview) {
    auto* wall = new EmberWall;
    auto* column = new QVBoxLayout(wall);
    column->setContentsMargins(0, 16, 0, 0);
    column->addWidget(new DevicesSettingsView(preview.model(), [] {}));
    return wall;
}

}  // namespace

std::vector<ScreenPreview> devicesPreviews() {
    const QSize column(AnchorPane::columnWidth + 56, 980);
    const std::vector<QSize> paneSizes{QSize(760, 660), QSize(560, 600)};
    const QSize sheet(560, 640);
    return {
        {"devices-screen-join", {column},
         [](PreviewModel& preview) { return onWall(new DevicesScreen(preview.model())); }},
        {"devices-screen-linked", {column},
         [](PreviewModel& preview) {
             linkDevices(preview);
             return onWall(new DevicesScreen(preview.model()));
         }},
        {"devices-screen-no-sync-folder", {column},
         [](PreviewModel& preview) {
             preview.cloud().setAvailable(false);
             preview.model().checkLink();
             return onWall(new DevicesScreen(preview.model()));
         }},
        {"anchor-phone-screen-join", paneSizes, phoneScreen},
        {"anchor-phone-screen-linked", paneSizes,
         [](PreviewModel& preview) {
             linkDevices(preview);
             return phoneScreen(preview);
         }},
        {.name = "settings-devices-page",
         .sizes = {sheet},
         .make = [](PreviewModel& preview) { return settingsPage(preview); },
         .tallAsContent = true},
        {.name = "settings-devices-page-linked",
         .sizes = {sheet},
         .make =
             [](PreviewModel& preview) {
                 linkDevices(preview);
                 return settingsPage(preview);
             },
         .tallAsContent = true},
        {"link-traffic-card", {QSize(AnchorPane::columnWidth + 56, 320)},
         [](PreviewModel& preview) {
             linkDevices(preview);
             waitingTraffic(preview);
             return onWall(new LinkTrafficView(preview.model(), Half::anchor));
         }},
        {"anchor-pane-with-traffic", paneSizes,
         [](PreviewModel& preview) {
             linkDevices(preview);
             waitingTraffic(preview);
             return static_cast<QWidget*>(
                 new AnchorPane(preview.model(), [](AddChoice) {}, [] {}));
         }},
    };
}

}  // namespace kestrova::app
