// The kit's pieces for target rows, the hero, sheets and link cards, as widgets:
// sizes, hit areas, in-place updates and what each hands its caller.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "foundation/Calendar.h"
#include "platform/linux/IconFiles.h"
#include "ui/AppIcons.h"
#include "ui/ClockBanner.h"
#include "ui/DayBar.h"
#include "ui/ElidedLabel.h"
#include "ui/Ember.h"
#include "ui/HalfSegment.h"
#include "ui/HeroIndicator.h"
#include "ui/KindTile.h"
#include "ui/LinkNudge.h"
#include "ui/LinkTrafficCard.h"
#include "ui/ReduceMotion.h"
#include "ui/StatusChip.h"

namespace kestrova {
namespace {
namespace targetpiecestest {

// The texts expected below, such as 9:00 AM for minute 540, depend on this zone and locale, so
// they are fixed here rather than taken from the machine.
const Calendar newYork("America/New_York", "en_US");
// Monday 14 December 2026, 10:00 in New York.
const Date monday = *Iso8601::parse("2026-12-14T15:00:00Z");

using test::MotionGuard;

using test::expectChildrenInside;
using test::iconLanded;
using test::inside;
using test::render;

// One row of the table below. The status and the glass are separate inputs because the chip does
// not work one out from the other: its caller passes both. The colour is what the tone of the
// chip's face must map to.
struct ChipCase {
    const char* name;
    TargetStatus status;
    HourglassState glass;
    bool allDay;
    QColor color;
};

TEST(KitStatusChipWidget, EveryStatusDrawsItsWholeTextAtItsOwnSize) {
    const ChipCase cases[] = {
        {"open", TargetStatus::open(720), HourglassState::running(0.5, false), false,
         Ember::moss()},
        {"open-all-day", TargetStatus::open(720), HourglassState::running(0.5, false), true,
         Ember::moss()},
        {"closed-weekday", TargetStatus::closed({480, 3}), HourglassState::waiting(true), false,
         Ember::muted()},
        {"closed-midnight", TargetStatus::closed({0, 1}), HourglassState::waiting(false), false,
         Ember::muted()},
        {"used-up", TargetStatus::exhausted(std::nullopt), HourglassState::usedUp(), false,
         Ember::muted()},
        {"blocked", TargetStatus::blockedAllDay(), HourglassState::blocked(), false,
         Ember::muted()},
        {"anchored", TargetStatus::anchored(), HourglassState::anchored(), false, Ember::ember()},
        {"unconfigured", TargetStatus::unconfigured(), HourglassState::unset(), false,
         Ember::pending()},
    };
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatusChip chip(c.status, c.glass, c.allDay, monday, newYork);
        const QImage image = render(chip, {}, QStringLiteral("chip-") + QLatin1String(c.name));
        // A fixed width keeps a layout from squeezing the chip and cutting its text.
        EXPECT_EQ(chip.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(StatusChip::color(chip.face().tone), c.color);
        EXPECT_EQ(chip.glassRect().size(), QSizeF(12, 16));
        EXPECT_TRUE(inside(chip.glassRect(), chip));
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgba()), 20);
        // A status without text, such as exhausted with no time given, shrinks to the glass and
        // leaves no room for the missing gap.
        if (chip.text().isEmpty()) {
            EXPECT_EQ(chip.width(), 12);  // the glass alone
            EXPECT_TRUE(chip.textRect().isEmpty());
        } else {
            // The text starts 12 + 5 = 17 to the right of the glass's left edge.
            EXPECT_DOUBLE_EQ(chip.textRect().left() - chip.glassRect().right(), 5);
            EXPECT_TRUE(inside(chip.textRect(), chip)) << chip.text().toStdString();
        }
    }
}

TEST(KitStatusChipWidget, ATickUpdatesTheSameChipAndItsSize) {
    StatusChip chip(TargetStatus::closed({480, 1}), HourglassState::waiting(false), false, monday,
                    newYork);
    chip.resize(chip.sizeHint());
    // Kept as a number, since the chip's hint changes with the status below and has to come back
    // to this value.
    const int timeWidth = chip.sizeHint().width();
    chip.setStatus(TargetStatus::exhausted(std::nullopt), HourglassState::usedUp(), false, monday,
                   newYork);
    // The hint must follow the new status at once, down to the bare glass. A hint kept from the
    // first text would leave an empty gap in the row.
    EXPECT_EQ(chip.sizeHint().width(), 12);
    EXPECT_EQ(chip.glass(), HourglassState::usedUp());
    chip.setStatus(TargetStatus::closed({480, 1}), HourglassState::waiting(false), false, monday,
                   newYork);
    EXPECT_EQ(chip.sizeHint().width(), timeWidth);
    // The accessible name follows the text through each change, so a screen reader does not hear
    // an earlier status.
    EXPECT_EQ(chip.accessibleName(), chip.text());
}

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    // Qt posts a LayoutRequest to a parent when a child's size hint may have changed. It is
    // counted before delivery and then passed on, so the watched widget still lays itself out.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The hero passes its name and address again each second: the same name, empty or not,
// asks nothing of the layout; a new one is shortened to its room, whole in the tooltip.
TEST(KitElidedLabelWidget, TheSameNameAgainAsksForNoLayout) {
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* label = new ElidedLabel(&holder);
    column->addWidget(label);
    holder.resize(120, 40);
    holder.show();
    LayoutRequests requests;
    // The filter sits on the holder, not on the label, because the parent is the one that receives
    // the request. It is installed after the holder is shown and counts from there.
    holder.installEventFilter(&requests);
    const QString longName = QStringLiteral("My terminal that I should really stop opening at night");
    // The empty name is a case of its own, since a name that was never set and one set to nothing
    // must both count as unchanged.
    for (const QString& name : {QString(), longName}) {
        SCOPED_TRACE(name.toStdString());
        label->setName(name);
        // The first call with a new name may ask for a layout. Running the events here delivers
        // that request before the settled count is taken.
        QApplication::processEvents();
        const int settled = requests.count;
        for (int tick = 0; tick < 3; ++tick) {
            label->setName(name);
            // Run after each call, because Qt merges requests that are still pending for the same
            // widget, and three would then look like one.
            QApplication::processEvents();
        }
        EXPECT_EQ(requests.count, settled);
        EXPECT_EQ(label->accessibleName(), name);
    }
    // The holder is 120 wide, too narrow for the long name, so the label shows less than it was
    // given while the tooltip keeps the whole.
    EXPECT_TRUE(label->shortened());
    EXPECT_EQ(test::tipShows(label->toolTip()), longName);
}

TEST(KitKindTileWidget, FaceFromTheCatalogueLookedUpOncePerKind) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString iconPath = folder.filePath(QStringLiteral("video.png"));
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(QColor(40, 120, 220));
    ASSERT_TRUE(picture.save(iconPath));
    int lookups = 0;
    // Gives the three answers a tile must tell apart: an application with a picture, one whose
    // icon name leads to no picture, and none at all. The counter shows how often a tile asks.
    const AppLookup catalogue = [&](const QString& id) -> std::optional<AppFace> {
        ++lookups;
        if (id == QLatin1String("org.example.video")) {
            return AppFace{QStringLiteral("Video"), iconPath};
        }
        if (id == QLatin1String("org.example.plain")) {
            return AppFace{QStringLiteral("Plain"), QStringLiteral("org.example.no-such-icon")};
        }
        return std::nullopt;
    };
    // Waits until each icon is settled, the missing one included, so that the tiles built below
    // show their final face from the start.
    ASSERT_TRUE(iconLanded(iconPath));
    ASSERT_TRUE(iconLanded(QStringLiteral("org.example.no-such-icon")));
    struct Case {
        const char* name;
        TargetKind kind;
        bool showsIcon;
        const char* symbol;
    };
    const Case cases[] = {
        {"host", TargetKind::host("video.example"), false, "globe"},
        {"app", TargetKind::macApp("org.example.video"), true, ""},
        {"app-without-icon", TargetKind::macApp("org.example.plain"), false, "app"},
        {"app-not-installed", TargetKind::macApp("org.example.gone"), false, "app.dashed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KindTile tile(c.kind, 40, catalogue);
        const QImage image = render(tile, {}, QStringLiteral("kind-tile-") + QLatin1String(c.name));
        EXPECT_EQ(tile.size(), QSize(40, 40));
        EXPECT_EQ(tile.face().showsIcon, c.showsIcon);
        EXPECT_EQ(tile.face().symbol, c.symbol);
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgba()), 100);
        // The picture is one flat colour, so its middle pixel keeps that colour at whatever size
        // it is drawn.
        if (c.showsIcon) {
            // The icon fills the frame with no tile around it.
            EXPECT_EQ(QColor(image.pixel(20, 20)).rgb(), QColor(40, 120, 220).rgb());
        }
    }
    // Starts the count afresh, since the tiles above have already asked.
    lookups = 0;
    KindTile tile(TargetKind::macApp("org.example.video"), 24, catalogue);
    for (int i = 0; i < 3; ++i) {
        render(tile, {}, QStringLiteral("kind-tile-repaint"));
        tile.repaint();
    }
    // Setting the same kind again must not ask again. After three renders and repaints the count
    // is still the single lookup of the tile's first kind.
    tile.setKind(TargetKind::macApp("org.example.video"));
    EXPECT_EQ(lookups, 1);
    tile.setKind(TargetKind::host("video.example"));
    EXPECT_EQ(tile.face().symbol, "globe");
    EXPECT_EQ(lookups, 1);  // a website asks nothing
}

// An entry's Icon= naming a pipe nobody writes draws the plain application tile at once.
TEST(KitKindTileWidget, AnIconThatIsNoFileIsNotRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = folder.filePath(QStringLiteral("icon.png"));
    // Opening a pipe for reading waits for a writer, and none ever comes here. Code that opened it
    // in the ordinary way would hang instead of failing.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const AppLookup catalogue = [&](const QString&) -> std::optional<AppFace> {
        return AppFace{QStringLiteral("Piped"), pipe};
    };
    KindTile tile(TargetKind::macApp("org.example.piped"), 40, catalogue);
    render(tile, {}, QStringLiteral("kind-tile-piped"));
    EXPECT_FALSE(tile.face().showsIcon);
    EXPECT_EQ(tile.face().symbol, "app");
    // The face is checked before and after the icon is settled, so a late answer cannot change the
    // tile either.
    ASSERT_TRUE(iconLanded(pipe));
    EXPECT_EQ(tile.face().symbol, "app");
}

// Whatever an entry's icon holds that is no icon to draw, found by path or through the
// user's theme, the tile is the symbol tile every installed application without an icon
// wears, never a blank square; and the window's thread goes on meanwhile.
TEST(KitKindTileWidget, AnIconThatCannotBeReadOrDecodedDrawsTheSymbolTile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir home(folder.path());
    // hicolor is the theme that icon lookups fall back to, so files placed here are found by bare
    // name without choosing a theme.
    const QString theme = home.filePath(QStringLiteral("data/icons/hicolor"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/scalable/apps")));
    // Writes a file under the test's folder and returns its path. The QFile closes when the lambda
    // ends, so the bytes are on disk before a tile looks. EXPECT is used because a fatal ASSERT
    // can only return from a function that returns nothing.
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile out(home.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    const auto fifo = [&](const QString& name) {
        const QString path = home.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    };
    // A readable picture just one pixel past the largest side, so its size is the only reason to
    // turn it down.
    QImage wide(AppIcons::largestSide + 1, 8, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QString tooWide = home.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(tooWide));
    QByteArray png;
    {
        QImage small(8, 8, QImage::Format_ARGB32);
        small.fill(Qt::red);
        // The small picture is encoded in memory and serves as raw material below: cut in half,
        // followed by extra bytes, or written whole.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    // This SVG names a pipe outside itself. A renderer that followed the reference would hang on
    // it, as with the pipes given directly.
    const QByteArray svgOutside =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='8' height='8'><image xlink:href='" +
        QFile::encodeName(home.filePath(QStringLiteral("outside-fifo"))) + "' width='8' height='8'/></svg>";
    fifo(QStringLiteral("outside-fifo"));
    struct Case {
        const char* name;
        QString icon;
    };
    // The theme rows use the comma operator: the pipe is made first, and the row then keeps the
    // bare icon name instead of the path. The large file is a whole PNG followed by
    // IconFiles::largestIcon bytes, so it exceeds that number by exactly the PNG's own length.
    const Case cases[] = {
        {"a FIFO by path", fifo(QStringLiteral("piped.png"))},
        {"a FIFO in the theme", (fifo(QStringLiteral("data/icons/hicolor/48x48/apps/org.example.Piped.png")),
                                 QStringLiteral("org.example.Piped"))},
        {"a FIFO as the theme's SVG",
         (fifo(QStringLiteral("data/icons/hicolor/scalable/apps/org.example.PipedSvg.svg")),
          QStringLiteral("org.example.PipedSvg"))},
        {"junk bytes", file(QStringLiteral("junk.png"), QByteArray(4096, '\x5a'))},
        {"a PNG cut short", file(QStringLiteral("cut.png"), png.left(png.size() / 2))},
        {"a picture wider than an icon", tooWide},
        {"a file larger than an icon",
         file(QStringLiteral("large.png"), png + QByteArray(qsizetype(IconFiles::largestIcon), '\0'))},
        {"an SVG naming a file outside it", file(QStringLiteral("outside.svg"), svgOutside)},
        {"a compressed SVG", file(QStringLiteral("packed.svgz"), QByteArray("\x1f\x8b\x08\x00junk"))},
    };
    // The user's data folder, where a theme of their own lies.
    struct DataHome {
        // Remembers both the value and whether there was one, because qgetenv returns an empty
        // array for a variable that is unset as well as for one that is empty.
        explicit DataHome(const QString& folder) : old(qgetenv("XDG_DATA_HOME")), had(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
        }
        // Runs on each way out of the test, including a failed ASSERT, so later tests find the
        // environment as it was.
        ~DataHome() { had ? qputenv("XDG_DATA_HOME", old) : qunsetenv("XDG_DATA_HOME"); }
        QByteArray old;
        bool had;
    } dataHome(home.filePath(QStringLiteral("data")));
    // The reference: an installed application whose entry names no icon. The tiles below use the
    // same id, title and size, so whole images can be compared.
    KindTile symbolTile(TargetKind::macApp("org.example.plain"), 40, [](const QString&) {
        return std::optional<AppFace>(AppFace{QStringLiteral("Plain"), QString()});
    });
    const QImage expected = render(symbolTile, {}, QStringLiteral("kind-tile-symbol"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString icon = c.icon;
        KindTile tile(TargetKind::macApp("org.example.plain"), 40, [icon](const QString&) {
            return std::optional<AppFace>(AppFace{QStringLiteral("Plain"), icon});
        });
        // A tile cannot know yet whether its icon is good, so it starts with the symbol and does
        // not wait.
        EXPECT_EQ(tile.face().symbol, "app");  // at once, before anything is read
        ASSERT_TRUE(iconLanded(icon));
        EXPECT_FALSE(tile.face().showsIcon);
        EXPECT_EQ(tile.face().symbol, "app");
        EXPECT_EQ(render(tile, {}, QStringLiteral("kind-tile-unreadable")), expected);
    }
    // A small picture in the same places is drawn.
    file(QStringLiteral("data/icons/hicolor/48x48/apps/org.example.Fine.png"), png);
    // The counterpart to the cases above: the same theme folder with a good picture. Without it, a
    // lookup that never found the theme would pass all of them.
    KindTile fine(TargetKind::macApp("org.example.fine"), 40, [](const QString&) {
        return std::optional<AppFace>(AppFace{QStringLiteral("Fine"), QStringLiteral("org.example.Fine")});
    });
    ASSERT_TRUE(iconLanded(QStringLiteral("org.example.Fine")));
    // The tile was built before its icon was settled, so it has to take the picture up by itself
    // once that is ready.
    EXPECT_TRUE(fine.face().showsIcon);
    EXPECT_EQ(QColor(render(fine, {}, QStringLiteral("kind-tile-themed")).pixel(20, 20)).rgb(),
              QColor(Qt::red).rgb());
}

TEST(KitHalfSegmentWidget, PressingTheOtherHalfWritesItOnceAndSegmentsShareTheWidth) {
    // Without motion the pill jumps, so the selection values can be compared with exactly 0 and 1
    // straight after a click.
    const MotionGuard still(true);
    std::vector<Half> written;
    // The list records what the segment hands its caller, which tells a user's press apart from a
    // change made by the caller.
    HalfSegment segment(Half::rules, [&](Half half) { written.push_back(half); });
    render(segment, {240, 0}, QStringLiteral("half-segment-rules"));
    QAbstractButton* rules = segment.segment(Half::rules);
    QAbstractButton* anchor = segment.segment(Half::anchor);
    EXPECT_EQ(rules->text(), QStringLiteral("Rules"));
    EXPECT_EQ(anchor->text(), QStringLiteral("Anchor"));
    EXPECT_EQ(anchor->accessibleName(), QStringLiteral("Anchor"));
    EXPECT_EQ(rules->width(), anchor->width());
    EXPECT_EQ(rules->geometry().left(), 3);
    // QRect::right() is the last column inside, hence the extra 1 to get the true gap of 2. With 3
    // left free at each side, a width of 240 leaves 240 - 6 - 2 = 232, so 116 for each half.
    EXPECT_EQ(anchor->geometry().left() - rules->geometry().right() - 1, 2);
    EXPECT_EQ(segment.height(), rules->height() + 6);
    EXPECT_TRUE(rules->isChecked());
    EXPECT_DOUBLE_EQ(segment.selection(Half::rules), 1);

    QTest::mouseClick(anchor, Qt::LeftButton);
    EXPECT_EQ(written, std::vector<Half>{Half::anchor});
    EXPECT_EQ(segment.half(), Half::anchor);
    EXPECT_TRUE(anchor->isChecked());
    EXPECT_FALSE(rules->isChecked());
    EXPECT_DOUBLE_EQ(segment.selection(Half::anchor), 1);
    EXPECT_DOUBLE_EQ(segment.selection(Half::rules), 0);
    // Pressing the half already chosen must neither write again nor clear it, as a plain checkable
    // button would.
    QTest::mouseClick(anchor, Qt::LeftButton);
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(anchor->isChecked());
    // The corner outside the pill's capsule is not part of the button.
    QTest::mouseClick(rules, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(written.size(), 1u);
    render(segment, {240, 0}, QStringLiteral("half-segment-anchor"));

    segment.setHalf(Half::rules);  // the caller's own change: shown at once
    // The caller's own change is not reported back, so a caller that sets the half in answer to a
    // write starts no loop.
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(rules->isChecked());
    EXPECT_DOUBLE_EQ(segment.selection(Half::rules), 1);
}

TEST(KitHalfSegmentWidget, ThePillFadesAcrossWhenMotionIsOn) {
    const MotionGuard moving(false);
    // Built without a closure: a press must still move the selection when nobody is told.
    HalfSegment segment(Half::rules);
    render(segment, {240, 0}, QStringLiteral("half-segment-moving"));
    QTest::mouseClick(segment.segment(Half::anchor), Qt::LeftButton);
    EXPECT_LT(segment.selection(Half::anchor), 1);
    // The two shares add up to 1 at each moment of the fade, for instance 0.3 and 0.7, so the pill
    // does not vanish or double midway.
    EXPECT_DOUBLE_EQ(segment.selection(Half::anchor) + segment.selection(Half::rules), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return segment.selection(Half::anchor) == 1; }, 2000));
    EXPECT_DOUBLE_EQ(segment.selection(Half::rules), 0);
}

TEST(KitHeroIndicatorWidget, SlotsCentredGlassesByStateAndATapFeaturesItsPage) {
    const MotionGuard still(true);
    const std::vector<Uuid> pages = {Uuid::random(), Uuid::random(), Uuid::random()};
    std::vector<Uuid> tapped;
    HeroIndicator strip([&](const Uuid& page) { tapped.push_back(page); });
    strip.setPages(pages);
    // Only two of the three pages get a glass. The third has to fall back to the unset one,
    // checked below.
    strip.setGlasses({{pages[0], HourglassState::usedUp()}, {pages[1], HourglassState::anchored()}});
    // Three slots of 19 and two gaps of 9 make 75 across; 2 + 23 + 6 make 31 down.
    EXPECT_EQ(strip.sizeHint(), QSize(75, 31));
    render(strip, {200, 0}, QStringLiteral("hero-indicator-none"));
    EXPECT_EQ(strip.height(), 31);  // 2 above, one slot, 6 below
    const auto placed = strip.slotRects();
    ASSERT_EQ(placed.size(), 3u);
    // Centred in 200: (200 - 75) / 2 = 62.5. The next slots follow at steps of 19 + 9 = 28, which
    // puts the third at 118.5.
    EXPECT_EQ(placed[0], QRectF(62.5, 2, 19, 23));
    EXPECT_EQ(placed[2], QRectF(118.5, 2, 19, 23));
    EXPECT_EQ(strip.glassOf(pages[2]), HourglassState::unset());
    // With no page featured, all the glasses are small and dimmed.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(strip.glassRect(i).height(), 15);
        EXPECT_DOUBLE_EQ(strip.glassOpacity(i), 0.5);
    }

    // The third slot spans 118.5 to 137.5 across and 2 to 25 down. The point is inside the slot
    // but near its edge, away from the small glass, so the whole slot must take the tap.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(120, 24));  // the slot's bottom edge
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], pages[2]);
    // The strip features the tapped page itself and does not wait for its caller to do so.
    EXPECT_EQ(strip.featured(), pages[2]);
    EXPECT_DOUBLE_EQ(strip.glassRect(2).height(), 20.25);
    EXPECT_DOUBLE_EQ(strip.glassOpacity(2), 1);
    // The first slot ends at 81.5 and the second starts at 90.5, so 88 belongs to neither.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(88, 12));  // the gap between slots
    EXPECT_EQ(tapped.size(), 1u);
    render(strip, {200, 0}, QStringLiteral("hero-indicator-featured"));

    // Twelve pages in 200 points: smaller slots, a shorter strip, still one line.
    std::vector<Uuid> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back(Uuid::random());
    }
    strip.setPages(many);
    render(strip, {200, 0}, QStringLiteral("hero-indicator-crowded"));
    // Twelve slots of 19 need 228 even without gaps, so they shrink by 200 / 228 to fit. The slot
    // height becomes about 20.2, and with the 8 above and below the strip rounds up to 29.
    EXPECT_EQ(strip.height(), int(std::ceil(2 + 23 * 200.0 / 228 + 6)));
    for (const QRectF& slot : strip.slotRects()) {
        EXPECT_TRUE(inside(slot, strip));
    }
}

TEST(KitHeroIndicatorWidget, AFeaturedChangeGrowsTheNewGlassOverTime) {
    const MotionGuard moving(false);
    const std::vector<Uuid> pages = {Uuid::random(), Uuid::random()};
    HeroIndicator strip;
    strip.setPages(pages);
    render(strip, {120, 0}, QStringLiteral("hero-indicator-moving"));
    strip.setFeatured(pages[1]);
    // Read straight after the change, when the glass must still be on its way from 15 to 20.25.
    EXPECT_LT(strip.glassRect(1).height(), 20.25);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip.glassRect(1).height() == 20.25; }, 2000));
}

// Counts a widget's paints and keeps where each one painted.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    std::vector<QRegion> painted;

protected:
    // Returning false lets the paint go on, so the strip really is brought up to date while its
    // regions are noted. The final comparison depends on that.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
};

// A tick repaints only the slots whose glass looks otherwise, and a strip brought up to
// date that way shows what a strip drawn afresh shows.
TEST(KitHeroIndicatorWidget, RepaintsOnlyTheGlassesThatLookOtherwise) {
    const MotionGuard still(true);
    const std::vector<Uuid> pages = {Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random()};
    // Only the first page's sand varies with the argument. The other three glasses stay equal from
    // call to call, so a repaint of theirs would come from something else.
    const auto glasses = [&](double running) {
        return std::unordered_map<Uuid, HourglassState>{{pages[0], HourglassState::running(running, false)},
                                                        {pages[1], HourglassState::waiting(true)},
                                                        {pages[2], HourglassState::usedUp()},
                                                        {pages[3], HourglassState::anchored()}};
    };
    HeroIndicator strip;
    strip.setPages(pages);
    strip.setGlasses(glasses(0.5));
    strip.setFeatured(pages[1]);
    render(strip, {200, 0}, QStringLiteral("hero-indicator-ticked"));
    // Attached after the first render, so the strip's initial painting is not counted.
    PaintCount paints(strip);
    // The strip has no parent and is its own window, so its pending updates wait as one
    // UpdateRequest. Sending just that gives at most one paint for each step, without running
    // unrelated events.
    const auto flush = [&] { QCoreApplication::sendPostedEvents(&strip, QEvent::UpdateRequest); };
    // Rounded outwards to whole pixels. Neighbouring slots are 9 apart, so the rounded rectangles
    // share no pixel and a repaint of one cannot count for another.
    const auto slotOf = [&](std::size_t i) { return strip.slotRects()[i].toAlignedRect(); };

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::size_t> repainted;  // slots; none: no paint at all
    };
    // The steps run in order and each starts from the state the last one left. Featuring the
    // fourth page repaints two slots, as the second page held that place before and has to shrink
    // back; repeating it then changes nothing.
    const Step steps[] = {
        // A running target's second moves a small glass's sand by far less than a pixel.
        {"sand-creeps", [&] { strip.setGlasses(glasses(0.5 - 1.0 / 14400)); }, {}},
        {"same-glasses", [&] { strip.setGlasses(glasses(0.5 - 1.0 / 14400)); }, {}},
        {"sand-falls", [&] { strip.setGlasses(glasses(0.3)); }, {0}},
        {"featured", [&] { strip.setFeatured(pages[3]); }, {1, 3}},
        {"same-featured", [&] { strip.setFeatured(pages[3]); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        paints.painted.clear();
        step.change();
        flush();
        if (step.repainted.empty()) {
            EXPECT_TRUE(paints.painted.empty());
            continue;
        }
        // Two changed slots must arrive as one paint with a region of separate pieces, not as two
        // paints or as one rectangle spanning the slots between them.
        ASSERT_EQ(paints.painted.size(), 1u);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const bool repainted = std::find(step.repainted.begin(), step.repainted.end(), i) !=
                                   step.repainted.end();
            EXPECT_EQ(paints.painted[0].intersects(slotOf(i)), repainted) << i;
            if (repainted) {
                EXPECT_TRUE(paints.painted[0].contains(slotOf(i))) << i;
            }
        }
    }
    // New pages move every slot.
    paints.painted.clear();
    // The page left out is the featured one, so the strip now holds a featured page that it does
    // not show.
    std::vector<Uuid> fewer(pages.begin(), pages.begin() + 3);
    strip.setPages(fewer);
    flush();
    ASSERT_EQ(paints.painted.size(), 1u);
    EXPECT_TRUE(paints.painted[0].contains(strip.rect()));

    // Given the same final state in one go, including the glass and the featured page that are no
    // longer among its pages. Any slot left stale by the partial repaints would differ here.
    HeroIndicator fresh;
    fresh.setPages(fewer);
    fresh.setGlasses(glasses(0.3));
    fresh.setFeatured(pages[3]);
    // Both grabs must have the same size, or the images would differ whatever they show.
    fresh.resize(strip.size());
    EXPECT_EQ(strip.grab().toImage(), fresh.grab().toImage());
}

TEST(KitClockBannerWidget, TheSentenceWrapsAndIsNeverCut) {
    using namespace ClockBannerText;
    // The hold ends three days on, at 86400 seconds a day. The long zone name has no spaces to
    // wrap at, which makes it a hard case for the narrow widths.
    const Zone held{"America/Argentina/ComodRivadavia", monday.adding(3 * 86400)};
    ClockBanner banner(held, monday, newYork);
    EXPECT_EQ(banner.text().toStdString(), text(held, monday, newYork));
    int previous = 0;
    for (int width : {520, 300, 160}) {
        SCOPED_TRACE(width);
        render(banner, {width, 0}, QStringLiteral("clock-banner-zone-%1").arg(width));
        const auto placed = banner.geometry(width);
        EXPECT_TRUE(inside(placed.text, banner));
        EXPECT_TRUE(inside(placed.symbol, banner));
        // The padding of 12, the symbol's 13 and a gap of 8 put the text at 33, whatever the
        // width.
        EXPECT_DOUBLE_EQ(placed.text.left(), 12 + 13 + 8);
        EXPECT_GE(banner.height() - placed.text.bottom(), 10 - 0.01);
        // The widths go down from 520 to 160, and each must need more height than the one before.
        // Text that was cut instead of wrapped would keep the height the same.
        EXPECT_GT(banner.height(), previous);  // narrower: more lines
        previous = banner.height();
    }
    // The drift is in seconds, negative when the clock is behind: 720 / 60 gives the 12 minutes in
    // the sentence. The same banner changes its reason, symbol and text together.
    banner.setReason(Drift{-720}, monday, newYork);
    EXPECT_EQ(banner.symbol(), "clock.badge.exclamationmark");
    EXPECT_EQ(banner.text(),
              QStringLiteral("Your clock is 12 min behind. Kestrova is keeping its own time until "
                             "it is back."));
    render(banner, {360, 0}, QStringLiteral("clock-banner-drift"));
}

TEST(KitDayBarWidget, FixedHeightReadableValueAndLabelsThatShrinkButStay) {
    // Stretches are in minutes from midnight: 540 is 9:00, 1020 is 17:00 and 1200 is 20:00. The
    // end of the day is 1440 and is read out as midnight.
    DayBar bar({{540, 1020}, {1200, 1440}}, newYork);
    const QImage image = render(bar, {300, 0}, QStringLiteral("day-bar"));
    EXPECT_EQ(bar.height(), 42);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Hours"));
    EXPECT_EQ(bar.accessibleValue(),
              QStringLiteral("9:00\u202fAM\u20135:00\u202fPM, 8:00\u202fPM\u2013midnight"));
    EXPECT_EQ(bar.labels()[1], QStringLiteral("12\u202fPM"));
    // The amber of a stretch at 12:00, and none before 9:00.
    const QColor noon(image.pixel(150, 13));
    // Over a width of 300, x = 150 is minute 720, or noon, inside the first stretch. The point at
    // x = 60 is minute 288, or 4:48, before it begins.
    EXPECT_GT(noon.red(), 200);
    EXPECT_GT(noon.red() - noon.blue(), 100);
    const QColor early(image.pixel(60, 13));
    EXPECT_LT(early.red(), 60);

    bar.setSpans({}, newYork);
    EXPECT_EQ(bar.accessibleValue(), QStringLiteral("No windows"));
    // Room of 200 gives the label its full size, and room of 10 is too little even after
    // shrinking. The size stops at 0.7 of the full one, so 10 points would become 7 and no less.
    const double fullSize = bar.labelFont(bar.labels()[1], 200).pointSizeF();
    const double tight = bar.labelFont(bar.labels()[1], 10).pointSizeF();
    EXPECT_NEAR(tight, fullSize * 0.7, 0.01);
    render(bar, {120, 0}, QStringLiteral("day-bar-narrow"));
}

// Builds an arrival with only the fields the card's tests need. Each gets a random id, so two with
// the same title are still different arrivals.
SharedAdditions::Landing arrival(std::string title, std::string origin) {
    SharedAdditions::Landing landing;
    landing.addition.id = Uuid::random();
    landing.addition.title = std::move(title);
    landing.addition.origin = std::move(origin);
    return landing;
}

// The outgoing counterpart: no origin, since it starts on this device.
SharedAddition outgoing(std::string title) {
    SharedAddition addition;
    addition.id = Uuid::random();
    addition.title = std::move(title);
    return addition;
}

TEST(KitLinkTrafficWidget, NothingWaitingTakesNoSpace) {
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    // With no margins and no spacing, the widget below sits at y = 0 only if the card takes no
    // height at all.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new LinkTrafficCard({});
    card->setTraffic({}, {}, "your other devices", {});
    auto* below = new QWidget;
    below->setFixedHeight(20);
    column->addWidget(card);
    column->addWidget(below);
    // The stretch takes up the spare height, so it is not shared out in a way that could move the
    // widget below.
    column->addStretch(1);
    holder.resize(300, 200);
    holder.show();
    QApplication::processEvents();
    // The holder is shown, so the card can only be invisible because it hid itself. Layouts skip
    // hidden widgets along with their spacing.
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(below->y(), 0);
}

TEST(KitLinkTrafficWidget, ArrivalAboveOutgoingAndEachPressReachesOnlyItsClosure) {
    // The closures write into one list, so it shows which was called, with which title and in what
    // order. It is declared before the card and outlives it.
    std::vector<std::string> calls;
    LinkTrafficCard::Actions actions;
    actions.onSend = [&](const SharedAddition& a) { calls.push_back("send " + a.title); };
    actions.onDeclineSend = [&](const SharedAddition& a) { calls.push_back("keep " + a.title); };
    actions.onAccept = [&](const SharedAdditions::Landing& l) {
        calls.push_back("accept " + l.addition.title);
    };
    actions.onDeclineArrival = [&](const SharedAdditions::Landing& l) {
        calls.push_back("decline " + l.addition.title);
    };
    LinkTrafficCard card(actions);
    const auto video = arrival("Video", "D1");
    const auto chess = outgoing("Chess");
    // Outgoing additions come first in this call, but arrivals are shown first. The last argument
    // turns the origin of an arrival into the name used in its sentence.
    card.setTraffic({chess}, {video}, "your other devices",
                    [](const std::string&) { return std::string("Desk"); });
    render(card, {360, 0}, QStringLiteral("link-traffic"));
    const auto nudges = card.nudges();
    ASSERT_EQ(nudges.size(), 2u);
    EXPECT_EQ(nudges[0]->text(), QStringLiteral("Desk added Video."));
    EXPECT_EQ(nudges[0]->symbol(), QStringLiteral("arrow.down.to.line"));
    EXPECT_EQ(nudges[1]->symbol(), QStringLiteral("arrow.up.to.line"));
    EXPECT_EQ(nudges[0]->primaryButton()->text(), QStringLiteral("Block it here"));
    EXPECT_EQ(nudges[1]->primaryButton()->text(), QStringLiteral("Send it"));
    EXPECT_EQ(nudges[1]->dismissButton()->text(), QStringLiteral("Not this time"));
    EXPECT_EQ(nudges[1]->y() - (nudges[0]->y() + nudges[0]->height()), 8);
    expectChildrenInside(card);

    // A press only tells the caller. The nudge stays until the caller passes new traffic, which is
    // why the same nudge can take a second press below.
    QTest::mouseClick(nudges[0]->dismissButton(), Qt::LeftButton);
    QTest::mouseClick(nudges[1]->dismissButton(), Qt::LeftButton);
    QTest::mouseClick(nudges[0]->primaryButton(), Qt::LeftButton);
    // The padding of a button takes the press too.
    QTest::mouseClick(nudges[1]->primaryButton(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"decline Video", "keep Chess", "accept Video",
                                               "send Chess"}));

    // Answered: the arrival goes, the outgoing nudge stays the same widget.
    card.setTraffic({chess}, {}, "your Desk", {});
    QApplication::processEvents();
    ASSERT_EQ(card.nudges().size(), 1u);
    EXPECT_EQ(card.nudges()[0], nudges[1]);
    EXPECT_TRUE(card.nudges()[0]->text().startsWith(QStringLiteral("Send Chess to your Desk?")));
}

TEST(KitLinkTrafficWidget, ALongSummaryWrapsBesideTheSymbolWithTheButtonsBelow) {
    auto landing = arrival("A very long title that a linked device sent along", "D");
    landing.hosts = {"video.example", "clips.example", "shorts.example", "live.example"};
    landing.rule = Rule{{}, 60, std::nullopt};
    LinkTrafficCard card({});
    // A name with no spaces can only fit by breaking inside the word. Wrapping at words alone
    // would push the nudge wider than the card.
    card.setTraffic({}, {landing}, "others", [](const std::string&) {
        return std::string("Workstation-without-any-spaces-in-its-rather-long-host-name");
    });
    // One card is resized from wide to narrow, so the height and the places of the buttons have to
    // be worked out again for each width.
    for (int width : {420, 280}) {
        SCOPED_TRACE(width);
        render(card, {width, 0}, QStringLiteral("link-nudge-long-%1").arg(width));
        LinkNudge* nudge = card.nudges().at(0);
        EXPECT_EQ(nudge->width(), width);  // a long name never widens the card
        const QRectF text = nudge->textRect();
        const QRectF symbol = nudge->symbolRect();
        // Makes sure that the text really wraps, since the checks that follow mean little for a
        // single line.
        EXPECT_GT(text.height(), 3 * symbol.height());  // several lines
        EXPECT_LE(text.right(), width - 12 + 0.01);
        EXPECT_LT(symbol.top(), text.top() + symbol.height());  // beside the first line
        EXPECT_DOUBLE_EQ(text.left() - symbol.right(), 9);
        // The text ends at a fraction of a pixel while buttons sit on whole ones. A text ending at
        // 90.4 puts them at 103 instead of 102.4, hence the upper bound of one more below.
        EXPECT_GE(nudge->primaryButton()->y(), text.bottom() + 12 - 0.01);
        // No empty space between the sentence and the buttons, or below them.
        EXPECT_LE(nudge->primaryButton()->y(), text.bottom() + 12 + 1);
        // QRect::bottom() is the last row inside the button, so this difference is one more than
        // the number of free rows beneath it.
        EXPECT_LE(nudge->height() - nudge->primaryButton()->geometry().bottom(), 11 + 2);
        EXPECT_EQ(nudge->primaryButton()->x(), 12);
        expectChildrenInside(*nudge);
    }
}

}  // namespace targetpiecestest
}  // namespace
}  // namespace kestrova
