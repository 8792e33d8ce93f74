// The shield panel and card under the offscreen platform, timed by a clock the
// tests move.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "../../../ui/TestSupport.h"
#include "../../catalogue/HeldCatalogue.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/ui/ShieldCard.h"
#include "app/enforcer/ui/ShieldPanel.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "ui/AppIcons.h"
#include "ui/EmberFont.h"
#include "ui/LivingHourglass.h"

namespace kestrova::app {
namespace {
namespace shieldpaneltest {

// A card without a grace stands for a refused connection, one with a grace for an application
// about to be quit. The difference decides the countdown line, the time on screen and which card
// may replace which.
ShieldCardContent card(std::string title, std::optional<double> grace = std::nullopt) {
    return ShieldCardContent{"Mail", std::move(title), "Opens tomorrow at 9:00\u202fAM.",
                             std::nullopt, HourglassState::blocked(), grace};
}

// The size is settled and pending events are handled before the picture is taken, so later height
// checks on the same widget can rely on it. The returned image is measured in device pixels;
// callers divide by its devicePixelRatio to get widget units.
QImage keep(QWidget& widget, const QString& name) {
    widget.adjustSize();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    image.save(QDir(test::renderDirectory()).filePath(name + QStringLiteral(".png")));
    return image;
}

// The panel is declared last because it works with the clock, the notification centre and the log
// list. Members are destroyed in reverse order, so the panel goes before the things it uses.
class ShieldPanelTest : public ::testing::Test {
protected:
    // Moves the boot-time clock and lets the panel look at it.
    void advance(double seconds) {
        clock.advance(seconds);
        panel.poll();
    }
    // There is no window before the first show, hence the null check.
    bool onScreen() { return panel.panelWindow() && panel.panelWindow()->isVisible(); }
    // The panel counts as hidden at once, while its window remains visible until the fade-out
    // ends. This waits in real time, up to two seconds, for the window itself.
    bool goneSoon() {
        return QTest::qWaitFor([&] { return !onScreen(); }, 2000);
    }

    // The second number is the uptime, on which hide deadlines are based; the date plays no part
    // in them.
    ManualClock clock{Date{1'000'000}, 5000};
    MemoryNotificationCenter notifications;
    std::vector<std::string> logged;
    // The surface is set explicitly, so these tests get a floating window whatever the platform
    // offers.
    ShieldPanel panel{clock, notifications,
                      [this](std::string_view line) { logged.emplace_back(line); },
                      ShieldPanel::Surface::window};
};

// The extra second leaves the card up just past the end of the grace: 45 s hide at 46. The
// countdown needs a grace of at least 5 s, so 4.9 has none but still hides at 5.9.
TEST_F(ShieldPanelTest, HidesAfterGracePlusOneSecondOrSevenWithout) {
    struct Case {
        const char* label;
        std::optional<double> grace;
        bool countdown;
        double hidesAfter;
    };
    const std::vector<Case> cases = {
        {"long grace", 45, true, 46},
        {"just launched", 2, false, 3},
        {"exactly five seconds", 5, true, 6},
        {"just under five seconds", 4.9, false, 5.9},
        {"refused connection", std::nullopt, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        panel.show(card("Mail is blocked", c.grace));
        ASSERT_TRUE(onScreen());
        EXPECT_EQ(panel.card()->countdownLabel() != nullptr, c.countdown);
        // Stops just short of the deadline and then lands on it, which shows that the deadline
        // itself already hides the card.
        advance(c.hidesAfter - 0.05);
        EXPECT_TRUE(panel.isShowing());
        advance(0.05);
        EXPECT_FALSE(panel.isShowing());
        // Waits out the fade so that the next case starts with no window on screen.
        EXPECT_TRUE(goneSoon());
    }
    EXPECT_TRUE(notifications.delivered().empty());
}

TEST_F(ShieldPanelTest, TheHideTimerRunsOnItsOwn) {
    panel.show(card("Mail is blocked", 2));
    // Moves the clock without calling poll(), so only the panel's own timer can notice that the
    // deadline at 3 s has passed.
    clock.advance(3);  // as if the machine had slept through the deadline
    EXPECT_TRUE(goneSoon());
}

TEST_F(ShieldPanelTest, CountdownCountsDownEachSecond) {
    panel.show(card("Mail is blocked", 45));
    // The pointer is kept through the following polls, which works because the countdown changes
    // the text of the same label instead of building a new card.
    QLabel* line = panel.card()->countdownLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Quitting in 0:45 \u2014 save your work"));
    advance(1);
    EXPECT_EQ(line->text(), QStringLiteral("Quitting in 0:44 \u2014 save your work"));
    // After 44.5 s half a second is left, and it is rounded up to 0:01. One second later the rest
    // is negative and is shown as 0:00.
    advance(43.5);
    EXPECT_EQ(line->text(), QStringLiteral("Quitting in 0:01 \u2014 save your work"));
    advance(1);
    EXPECT_EQ(line->text(), QStringLiteral("Quitting in 0:00 \u2014 save your work"));
    EXPECT_EQ(ShieldCard::countdownText(125), QStringLiteral("Quitting in 2:05 \u2014 save your work"));
}

TEST_F(ShieldPanelTest, ASecondShowReplacesTheCardAndRestartsTheTimer) {
    panel.show(card("First"));
    QWidget* window = panel.panelWindow();
    // The first card would go at 7 s. The second is shown at 5 s and so lasts until 12 s; the
    // steps below look at 11.9 and 12.0.
    advance(5);
    panel.show(card("Second"));
    EXPECT_EQ(panel.panelWindow(), window);  // one window for every card
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("Second"));
    EXPECT_EQ(window->windowOpacity(), 0.0);  // fades in again from transparent
    // The fade runs in real time, not on the test's clock, so the test has to wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowOpacity() == 1.0; }, 2000));
    advance(6.9);  // the first card's time is up; the second's is not
    EXPECT_TRUE(panel.isShowing());
    EXPECT_TRUE(onScreen());
    advance(0.1);
    EXPECT_TRUE(goneSoon());
}

TEST_F(ShieldPanelTest, TheCloseButtonHidesAtOnce) {
    panel.show(card("Mail is blocked", 45));
    QTest::mouseClick(panel.card()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.isShowing());
    EXPECT_TRUE(goneSoon());
    // Goes past the 46 s at which the closed card would have been hidden, then hides once more,
    // which must be harmless.
    advance(50);  // the old deadline changes nothing
    EXPECT_FALSE(onScreen());
    panel.hide();
    EXPECT_FALSE(onScreen());
}

TEST_F(ShieldPanelTest, HideBeforeAnyShowDoesNothing) {
    panel.hide();
    // Hiding must not create the window as a side effect.
    EXPECT_EQ(panel.panelWindow(), nullptr);
}

TEST_F(ShieldPanelTest, AShowDuringTheFadeOutStaysOnScreen) {
    panel.show(card("First", 45));
    panel.hide();
    // Long enough for the fade-out to begin, so that the second show has to interrupt it.
    QTest::qWait(50);
    panel.show(card("Second", 45));
    // Waits longer than a whole fade-out. If the first one were still running, its end would hide
    // the window under the second card.
    QTest::qWait(ShieldPanel::fadeOutMs + 200);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(panel.panelWindow()->windowOpacity(), 1.0);
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("Second"));
}

TEST_F(ShieldPanelTest, ARefusedConnectionLeavesARunningCountdownOnScreen) {
    panel.show(card("Mail quits", 45));
    // A card without a grace is dropped while a countdown runs, because the warning about unsaved
    // work matters more. The deadline checked below stays at uptime 5000 plus 45 plus 1.
    panel.show(card("news.example is blocked"));
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("Mail quits"));
    EXPECT_EQ(panel.hideDeadline(), 5000 + 46.0);
    // Another forced quit's warning does replace it.
    advance(10);
    panel.show(card("Chat quits", 45));
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("Chat quits"));
    // Once the quit has come, the countdown no longer holds the panel.
    advance(45);
    panel.show(card("news.example is blocked"));
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("news.example is blocked"));
    // Nor does a countdown the user closed.
    panel.show(card("Mail quits", 45));
    panel.hide();
    panel.show(card("video.example is blocked"));
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("video.example is blocked"));
}

TEST_F(ShieldPanelTest, SitsCentredWithItsLowerEdgeAboveTheMiddle) {
    // The card is centred across, 640 - 234 = 406, and its lower edge lies 18 per cent of the
    // height above the middle: 400 - 144 = 256. Its top is then at 256 - 150 = 106, so a taller
    // card grows upwards from a fixed lower edge.
    EXPECT_EQ(ShieldPanel::origin(QRect(0, 0, 1280, 800), QSize(468, 150)), QPoint(406, 106));
    EXPECT_EQ(ShieldPanel::origin(QRect(1280, 30, 1920, 1050), QSize(468, 170)),
              QPoint(1280 + 960 - 234, 30 + 525 - 189 - 170));
    panel.show(card("Mail is blocked"));
    // The placement uses the area left free by panels and docks, not the full screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel.panelWindow()->pos(),
              ShieldPanel::origin(available, panel.panelWindow()->size()));
}

TEST_F(ShieldPanelTest, NeverTakesTheFocus) {
    panel.show(card("Mail is blocked", 45));
    QWidget* window = panel.panelWindow();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window->isActiveWindow());
    // One child that accepts the focus would be enough to take the keyboard from the user's
    // application on a click, so the children are checked as well as the window.
    for (const QWidget* child : window->findChildren<QWidget*>())
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
}

TEST_F(ShieldPanelTest, WithoutAFloatingWindowTheCardBecomesACriticalNotification) {
    // A second panel on the same clock and notification centre. The fixture's advance() polls only
    // its own panel, so further down the clock is moved directly and this one is polled by hand.
    ShieldPanel fallback{clock, notifications,
                         [this](std::string_view line) { logged.emplace_back(line); },
                         ShieldPanel::Surface::notification};
    fallback.show(card("Mail quits", 45));
    fallback.show(card("news.example is blocked"));  // the countdown stays
    advance(0);
    ASSERT_EQ(notifications.delivered().size(), 1u);
    const NotificationRequest request = notifications.delivered()[0];
    EXPECT_EQ(request.identifier, "shield");
    // The second card was held back by the same rule as in a window: a running countdown keeps its
    // place.
    EXPECT_EQ(request.title, "Mail quits");
    // A notification has no separate line for the countdown, so it is appended to the subtitle
    // after a line break.
    EXPECT_EQ(request.body,
              "Opens tomorrow at 9:00\u202fAM.\nQuitting in 0:45 \u2014 save your work");
    // Critical, so that the message is treated as urgent, but without the default sound.
    EXPECT_TRUE(request.critical);
    EXPECT_FALSE(request.defaultSound);
    clock.advance(46);
    fallback.poll();
    EXPECT_TRUE(notifications.delivered().empty());  // taken off the screen on time
    fallback.show(card("news.example is blocked"));
    ASSERT_EQ(notifications.delivered().size(), 1u);
    EXPECT_EQ(notifications.delivered()[0].body, "Opens tomorrow at 9:00\u202fAM.");
    // Two cards were posted, but the line about the missing window is logged for the first alone.
    EXPECT_EQ(logged.size(), 1u);  // said once
    EXPECT_EQ(fallback.panelWindow(), nullptr);
}

TEST(ShieldCard, LongTitlesWrapAndTheCardGrowsDownward) {
    // The arguments after the content are the moment the countdown ends, the present moment and
    // the action of the close button.
    ShieldCard shortCard(card("Mail is blocked"), std::nullopt, 0, {});
    ShieldCard longCard(
        card("Kestrova is keeping this application closed for the rest of the evening, as "
             "the rule for weekday evenings says"),
        std::nullopt, 0, {});
    // Saving the pictures also gives both cards their final size, so this has to come before the
    // heights are compared.
    const QImage shortImage = keep(shortCard, QStringLiteral("shield-card"));
    const QImage longImage = keep(longCard, QStringLiteral("shield-card-long-title"));
    EXPECT_EQ(shortImage.width() / shortImage.devicePixelRatio(), 468);
    EXPECT_EQ(longImage.width() / longImage.devicePixelRatio(), 468);
    EXPECT_GT(longCard.height(), shortCard.height() + 20);
    // The width is fixed at 468 and the height follows from it, so a longer title can only make
    // the card taller.
    EXPECT_EQ(longCard.height(), longCard.heightForWidth(468));
    test::expectChildrenInside(longCard);
    // Nothing cut: every line of the title fits its label.
    QLabel* title = longCard.titleLabel();
    // A label lower than its wrapped text needs would cut off the last line.
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_GT(title->height(), 2 * QFontMetrics(title->font()).height());
    // The faces the card asks for are the ones that draw.
    EXPECT_EQ(QFontInfo(title->font()).family(), QStringLiteral("Bricolage Grotesque"));
    // QFontInfo tells which font Qt really found, while the font itself would just repeat the
    // family that was asked for.
    EXPECT_EQ(QFontInfo(longCard.subtitleLabel()->font()).family(), QStringLiteral("Onest"));
}

TEST(ShieldCard, TheCountdownLineFromFiveSeconds) {
    // The end at 105 and the present at 100 leave five seconds, the smallest grace that brings the
    // line.
    ShieldCard atFive(card("Mail quits", 5), 105.0, 100, {});
    ShieldCard underFive(card("Mail quits", 4.9), 104.9, 100, {});
    keep(atFive, QStringLiteral("shield-card-countdown-5s"));
    keep(underFive, QStringLiteral("shield-card-no-countdown-4.9s"));
    ASSERT_NE(atFive.countdownLabel(), nullptr);
    EXPECT_FALSE(atFive.countdownLabel()->isHidden());
    EXPECT_EQ(atFive.countdownLabel()->text(), QStringLiteral("Quitting in 0:05 \u2014 save your work"));
    // The label is not created at all instead of being hidden, which also keeps the card lower.
    EXPECT_EQ(underFive.countdownLabel(), nullptr);
    EXPECT_GT(atFive.height(), underFive.height());
    EXPECT_FALSE(ShieldCard::showsCountdown(std::nullopt));
}

// A card shown before the catalogue's read has landed has no icon to show: it takes its
// application's once the read lands.
TEST_F(ShieldPanelTest, ACardShownBeforeTheCatalogueIsReadTakesItsIconWhenItLands) {
    const QString file = QDir(test::renderDirectory()).filePath(QStringLiteral("shield-late-icon.png"));
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    ASSERT_TRUE(square.save(file));
    // Holds the catalogue's read until the test releases it, so the card can be shown while the
    // read is certainly under way.
    testing::HeldCatalogue held;
    held.inner.setApplications({{"org.example.Mail", "Mail", "/a/mail.desktop", file.toStdString(), {}}});
    AppInfo info(held);
    panel.followCatalogue(info);
    info.refresh();
    // Waits until the read has begun; otherwise the card might be shown before there is anything
    // to wait for.
    held.reading.get_future().wait();
    ShieldCardContent shown = card("Mail is blocked", 45);
    // The icon is looked up by this identifier, so it has to equal the one in the catalogue and
    // not the visible name.
    shown.app = "org.example.Mail";
    panel.show(shown);
    ASSERT_TRUE(onScreen());
    EXPECT_FALSE(panel.card()->content().icon);

    held.released.set_value();
    // The wait keeps handling events, which the panel needs in order to hear that the read is
    // done. The long limit is there for slow machines and does not delay a pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.card()->content().icon.has_value(); }, 60'000))
        << "the card never took the icon the catalogue brought";
    EXPECT_EQ(panel.card()->content().icon, file.toStdString());
    // Knowing the file name is not yet having the picture: the image is loaded separately, and the
    // icon gets a place on the card after that.
    ASSERT_TRUE(test::iconLanded(file));
    EXPECT_FALSE(panel.card()->iconGeometry().isEmpty());
}

TEST(ShieldCard, TheAskingApplicationsIconSitsOnTheHourglassCorner) {
    const QString file = QDir(test::renderDirectory()).filePath(QStringLiteral("shield-icon.png"));
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(file));
    ShieldCardContent content = card("news.example is blocked");
    content.icon = file.toStdString();
    content.glass = HourglassState::usedUp();
    ShieldCard withIcon(content, std::nullopt, 0, {});
    // Read off the window's thread: the icon shows once it has landed.
    ASSERT_TRUE(test::iconLanded(file));
    keep(withIcon, QStringLiteral("shield-card-icon"));
    const QRect glass = withIcon.hourglass()->geometry();
    EXPECT_EQ(glass.size(), QSize(40, 53));
    // QRect::right() and bottom() give the last pixel inside, so 1 is added to reach the edge. The
    // 18-pixel icon then sits in the lower right corner, pushed 6 pixels out to the right and 2
    // down.
    EXPECT_EQ(withIcon.iconGeometry(),
              QRect(glass.right() + 1 - 18 + 6, glass.bottom() + 1 - 18 + 2, 18, 18));

    content.icon = "no-such-icon-anywhere";
    ShieldCard unknown(content, std::nullopt, 0, {});
    // Waits until the lookup has ended; before that an empty geometry would merely mean that the
    // answer is pending.
    ASSERT_TRUE(test::iconLanded(QString::fromStdString(*content.icon)));
    EXPECT_TRUE(unknown.iconGeometry().isEmpty());
}

TEST(ShieldCard, TheCloseButtonCallsBackOnlyWhileItsPanelLives) {
    int dismissed = 0;
    ShieldCard withAction(card("Mail is blocked"), std::nullopt, 0, [&] { ++dismissed; });
    withAction.show();
    QTest::mouseClick(withAction.closeButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);

    ManualClock clock;
    MemoryNotificationCenter notifications;
    // The log function may be null, as here.
    auto panel = std::make_unique<ShieldPanel>(clock, notifications, nullptr,
                                               ShieldPanel::Surface::window);
    panel->show(card("Mail is blocked"));
    // The panel's window goes with it; its card must not call into a dead panel.
    QPointer<ShieldCard> shown = panel->card();
    panel.reset();
    EXPECT_TRUE(shown.isNull());
}

}  // namespace shieldpaneltest
}  // namespace
}  // namespace kestrova::app
