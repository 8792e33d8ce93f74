// Specimens of the pieces the target lists, the hero, sheets and link cards share.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

#include "core/kit/RowCopy.h"
#include "core/policy/PendingText.h"
#include "foundation/Calendar.h"
#include "ui/AddChoicePopover.h"
#include "ui/CardDivider.h"
#include "ui/ClockBanner.h"
#include "ui/DayBar.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/HalfSegment.h"
#include "ui/HeroIndicator.h"
#include "ui/KindTile.h"
#include "ui/LinkChoiceRow.h"
#include "ui/LinkStepsCard.h"
#include "ui/LinkTrafficCard.h"
#include "ui/LinkedDeviceRow.h"
#include "ui/PendingDeltaView.h"
#include "ui/StatusChip.h"
#include "ui/SuggestionOffer.h"
#include "ui/gallery/Gallery.h"

namespace kestrova::Gallery {

namespace {

// Every specimen is shown at one fixed moment: Monday 14 December 2026, 10:00 in New
// York, so the page reads the same on every run.
Date now() {
    // Mid-December New York is five hours behind UTC, so 15:00Z is 10:00 there. The result of the
    // parse is dereferenced straight away, so a changed literal must still be a date that parses.
    return *Iso8601::parse("2026-12-14T15:00:00Z");
}

// Builds a label that has no parent; whoever calls this must put it in a layout, which then gives
// it one. The defaults suit the small grey names beside specimens; the row texts pass their own
// colour and size.
QLabel* caption(const QString& text, const QColor& color = Ember::muted(), double size = 11) {
    auto* label = new QLabel(text);
    // By default a QLabel guesses whether its text is markup. Plain text makes a name or detail
    // with angle brackets show as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(EmberFont::emberBody(size, EmberFont::BodyWeight::medium)));
    // The palette is copied, changed in one role and set back, because the label hands out its own
    // palette read-only.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Stands for the catalogue of installed applications: one application with an icon
// the theme may have, one the theme surely lacks.
std::optional<AppFace> sampleApps(const QString& appId) {
    if (appId == QLatin1String("gvim")) {
        return AppFace{QStringLiteral("GVim"), QStringLiteral("gvim")};
    }
    if (appId == QLatin1String("org.example.Notes")) {
        return AppFace{QStringLiteral("Notes"), QStringLiteral("org.example.no-such-icon")};
    }
    // Any other id counts as not installed. The org.example.Gone specimens in the tiles and the
    // row texts depend on falling through to here.
    return std::nullopt;
}

// One grid column per kind, with the pair of tiles in row 0 and its caption in row 1. The lookup
// is passed to host tiles too, so every tile is built the same way.
QWidget* kindTiles() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(4);
    const std::pair<TargetKind, const char*> kinds[] = {
        {TargetKind::host("video.example"), "website"},
        {TargetKind::macApp("gvim"), "app icon"},
        {TargetKind::macApp("org.example.Notes"), "no icon"},
        {TargetKind::macApp("org.example.Gone"), "not installed"},
    };
    int column = 0;
    for (const auto& [kind, name] : kinds) {
        auto* sizes = new QWidget;
        auto* row = new QHBoxLayout(sizes);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // Aligning to the bottom puts the 24 and the 40 tile on one baseline, so the two sizes can
        // be compared side by side.
        for (double size : {24.0, 40.0}) {
            row->addWidget(new KindTile(kind, size, sampleApps), 0, Qt::AlignBottom);
        }
        layout->addWidget(sizes, 0, column);
        layout->addWidget(caption(QString::fromLatin1(name)), 1, column);
        ++column;
    }
    return grid;
}

// The status and the glass are set by hand and nothing here derives one from the other, so a new
// sample has to pair them sensibly itself.
struct ChipSample {
    const char* name;
    TargetStatus status;
    HourglassState glass;
    bool allDay;
};

// Times are minutes from midnight, and the second number of a next opening is days ahead. From the
// fixed Monday, {480, 3} is Thursday at 8:00 and {540, 2} is Wednesday at 9:00. An end of 1050 is
// 17:30, 1440 is midnight, and 1500 runs on to 1:00 the next day.
std::vector<ChipSample> chipSamples() {
    return {
        {"open", TargetStatus::open(1050), HourglassState::running(0.62, false), false},
        {"open all day", TargetStatus::open(1440), HourglassState::running(0.8, false), true},
        {"open past midnight", TargetStatus::open(1500), HourglassState::running(0.3, true), false},
        {"closed, tomorrow", TargetStatus::closed({480, 1}), HourglassState::waiting(true), false},
        {"closed, at midnight", TargetStatus::closed({0, 1}), HourglassState::waiting(false),
         false},
        {"closed, in 3 days", TargetStatus::closed({480, 3}), HourglassState::waiting(false),
         false},
        {"used up", TargetStatus::exhausted(NextOpen{540, 2}), HourglassState::usedUp(), false},
        {"used up for good", TargetStatus::exhausted(std::nullopt), HourglassState::usedUp(),
         false},
        {"anchored", TargetStatus::anchored(), HourglassState::anchored(), false},
        {"unconfigured", TargetStatus::unconfigured(), HourglassState::unset(), false},
        {"blocked all day", TargetStatus::blockedAllDay(), HourglassState::blocked(), false},
    };
}

// Fills the grid downwards, six samples to a block, before starting the next block to the right.
// Each block takes two grid columns, one for captions and one for chips.
QWidget* statusChips() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(6);
    int index = 0;
    for (const ChipSample& sample : chipSamples()) {
        const int row = index % 6;
        // Sample 7, for example, lands in row 1 with its caption in column 2 and its chip in
        // column 3. Without the factor of two, the second block's captions would share cells with
        // the first block's chips.
        const int column = (index / 6) * 2;
        layout->addWidget(caption(QString::fromLatin1(sample.name)), row, column);
        layout->addWidget(
            new StatusChip(sample.status, sample.glass, sample.allDay, now(), calendar()), row,
            column + 1, Qt::AlignLeft);
        ++index;
    }
    return grid;
}

// The arguments are taken by value and moved into the target. The id is new on every call, so two
// targets never match by id, and a rule of nullopt leaves the target without one.
Target sampleTarget(TargetKind kind, std::string name, std::optional<Rule> rule) {
    Target target;
    target.id = Uuid::random();
    target.kind = std::move(kind);
    target.nickname = std::move(name);
    target.rule = std::move(rule);
    return target;
}

// A target row as lists build it: tile, name over today's rule, chip.
QWidget* targetRow(const Target& target, const TargetStatus& status, const HourglassState& glass) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    // The tile, the detail text and the chip are each built separately from the same arguments.
    // The status is passed in, not worked out from the rule, so the caller must choose one that
    // fits the target's rule at the fixed moment.
    layout->addWidget(new KindTile(target.kind, 32, sampleApps));
    auto* name = caption(QString::fromStdString(target.displayName()), Ember::cream(), 13);
    auto* detail = caption(
        QString::fromStdString(RowCopy::detail(target, status, now(), calendar())), Ember::muted());
    // The stretch of 1 gives the texts all the spare width, which pushes the chip to the right
    // edge.
    layout->addWidget(column({name, detail}, 2), 1);
    layout->addWidget(new StatusChip(status, glass, false, now(), calendar()));
    return row;
}

// Covers four cases in one card: open, used up, closed and without a rule, followed by the line
// for a waiting change.
QWidget* rowTexts() {
    // 540 to 1020 is 9:00 to 17:00. The status of the first row, open until 1020, is the end of
    // this window.
    const Rule office{{{540, 1020, Weekdays::everyDay}}, 120, std::nullopt};
    const Rule weekdays{
        {{540, 720, Weekdays::workdays}, {780, 1020, Weekdays::workdays}}, 45, std::nullopt};
    // Seven values, one per day, of which index 1 is zero: that is Monday when the week is counted
    // from Sunday as 0. The fixed moment is a Monday, which is why the third row is closed until
    // 1200 one day ahead, although its window of 20:00 to midnight covers every day.
    std::vector<std::int64_t> uneven(7, 60);
    uneven[1] = 0;
    const Rule restMonday{{{1200, 1440, Weekdays::everyDay}}, 60, uneven};
    auto* frame = new EmberCard;
    // This local variable hides the column() helper for the rest of the function, so the helper
    // can't be called by its bare name here.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    column->addWidget(targetRow(sampleTarget(TargetKind::host("video.example"), "Video", office),
                                TargetStatus::open(1020), HourglassState::running(0.5, false)));
    column->addWidget(targetRow(sampleTarget(TargetKind::macApp("gvim"), "Editor", weekdays),
                                TargetStatus::exhausted(NextOpen{540, 1}),
                                HourglassState::usedUp()));
    column->addWidget(
        targetRow(sampleTarget(TargetKind::macApp("org.example.Gone"), "Games", restMonday),
                  TargetStatus::closed({1200, 1}), HourglassState::waiting(false)));
    column->addWidget(
        targetRow(sampleTarget(TargetKind::host("feed.example"), "Feed", std::nullopt),
                  TargetStatus::unconfigured(), HourglassState::unset()));
    // Made at the fixed moment and dated Thursday at 15:00 in New York, three days and five hours
    // later. The target id is random and matches no row above, which does no harm because
    // pendingLine is given only the change and the calendar.
    const PendingChange change{Uuid::random(), PendingKind::removeTarget(Uuid::random()), now(),
                               *Iso8601::parse("2026-12-17T20:00:00Z")};
    auto* pending =
        caption(QString::fromStdString(RowCopy::pendingLine(change, calendar())), Ember::pending());
    pending->setContentsMargins(12, 4, 12, 8);
    column->addWidget(pending);
    return frame;
}

QWidget* halfSegments() {
    auto* rules = new HalfSegment(Half::rules);
    auto* anchor = new HalfSegment(Half::anchor);
    // A fixed width keeps both segments equal, however wide the gallery's column becomes.
    for (HalfSegment* segment : {rules, anchor}) {
        segment->setFixedWidth(220);
    }
    return column({rules, anchor});
}

QWidget* heroIndicators() {
    std::vector<QWidget*> strips;
    // Builds one strip with its caption and appends it to strips. A featured value is an index
    // into the pages made here, so it must be from 0 to count - 1; nothing checks it.
    const auto add = [&](int count, std::optional<int> featured, int width, const char* name) {
        std::vector<Uuid> pages;
        std::unordered_map<Uuid, HourglassState> glasses;
        const HourglassState states[] = {HourglassState::running(0.6, false),
                                         HourglassState::waiting(true), HourglassState::usedUp(),
                                         HourglassState::anchored()};
        // Pages 0 to 3 take the four states in order, page 4 gets no entry, and page 5 carries on
        // with 5 % 4 = 1, the waiting state. A strip of 12 therefore lacks glasses at pages 4 and
        // 9.
        for (int i = 0; i < count; ++i) {
            pages.push_back(Uuid::random());
            if (i % 5 != 4) {  // every fifth page has no glass: the unset state
                glasses[pages.back()] = states[i % 4];
            }
        }
        auto* strip = new HeroIndicator;
        strip->setPages(pages);
        strip->setGlasses(glasses);
        // This tests whether an index was given, not its value, so 0 does feature the first page.
        // Only nullopt leaves the strip without a featured page.
        if (featured) {
            strip->setFeatured(pages[std::size_t(*featured)]);
        }
        // All strips get the same width, so a higher count has to fit into the same room; that is
        // what the 10 and 12 page specimens show.
        strip->setFixedWidth(width);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(strip);
        layout->addWidget(caption(QString::fromLatin1(name)));
        layout->addStretch(1);
        strips.push_back(row);
    };
    add(3, 1, 200, "3 pages, second featured");
    add(10, 0, 200, "10 pages: gaps close");
    add(12, 11, 200, "12 pages: glasses shrink");
    add(4, std::nullopt, 200, "none featured");
    return column(strips, 2);
}

QWidget* clockBanners() {
    using namespace ClockBannerText;
    const Date day = now();
    // Drift is in seconds: 7620 is 2 hours 7 minutes, -720 is 12 minutes the other way, and 0 is
    // the edge between them. The zone dates are 9:00 in New York on Tuesday and on Thursday, 23
    // hours and almost three days after the fixed moment. The Mars name is in no time zone
    // database, so it shows a zone that can't be looked up.
    return column({
        new ClockBanner(Drift{2 * 3600 + 7 * 60}, day, calendar()),
        new ClockBanner(Drift{-720}, day, calendar()),
        new ClockBanner(Drift{0}, day, calendar()),
        new ClockBanner(Zone{"Europe/Berlin", *Iso8601::parse("2026-12-15T14:00:00Z")}, day,
                        calendar()),
        new ClockBanner(Zone{"Mars/Olympus_Mons", *Iso8601::parse("2026-12-17T14:00:00Z")}, day,
                        calendar()),
    });
}

QWidget* dayBars() {
    // Windows are minutes from midnight and are passed to the bar in the order written. The third
    // sample is out of order on purpose of coverage: 20:00 to midnight, then 0:00 to 1:00, then
    // 10:00 to 10:09. The last lists the later window first, and the two share 10:00 to 12:00.
    const std::pair<std::vector<TimeWindow>, const char*> samples[] = {
        {{}, "no windows"},
        {{{540, 720}, {780, 1020}}, "two windows"},
        {{{1200, 1440}, {0, 60}, {600, 609}}, "to midnight, early, 9 minutes"},
        {{{600, 900}, {540, 720}}, "overlapping"},
    };
    std::vector<QWidget*> bars;
    for (const auto& [spans, name] : samples) {
        bars.push_back(caption(QString::fromLatin1(name)));
        bars.push_back(new DayBar(spans, calendar()));
    }
    return column(bars, 4);
}

QWidget* linkTraffic() {
    // The two landings differ in what they fill in: this one has hosts and keeps the default half,
    // while the next has no hosts and is set to the anchor half.
    SharedAdditions::Landing video;
    video.addition.id = Uuid::random();
    video.addition.title = "Video";
    video.addition.origin = "DESK";
    video.hosts = {"video.example", "clips.example"};
    SharedAdditions::Landing feed;
    feed.addition.id = Uuid::random();
    feed.addition.title = "Feed";
    feed.addition.half = Half::anchor;
    feed.addition.origin = "PHONE";
    // Goes the other way, as something sent from here, so it is a bare addition with a rule and
    // without a landing around it.
    SharedAddition chess;
    chess.id = Uuid::random();
    chess.title = "Chess";
    chess.rule = Rule{{{540, 1020, Weekdays::everyDay}}, 60, std::nullopt};
    auto* card = new LinkTrafficCard({});
    // The function turns an origin id into a device name. Any id but DESK becomes Phone, which
    // serves the feed's origin.
    card->setTraffic({chess}, {video, feed}, "your other devices", [](const std::string& id) {
        return id == "DESK" ? std::string("Desk computer") : std::string("Phone");
    });
    // With both lists empty there is no origin to name, so the name function is left empty too.
    // The caption under it marks where the card would be.
    auto* empty = new LinkTrafficCard({});
    empty->setTraffic({}, {}, "your other devices", {});
    return column(
        {card, empty, caption(QStringLiteral("Nothing waiting: the card takes no space"))});
}

// Deltas worded by the core from real changes, then a long and an empty one.
QWidget* pendingDeltas() {
    // The same id links the target in the config to the changes below; a change naming another id
    // would have no current rule to be compared with.
    Target browser;
    browser.id = Uuid::random();
    browser.kind = TargetKind::macApp("org.example.browser");
    browser.rule = Rule{{{540, 720, Weekdays::everyDay}}, 60, std::nullopt};
    Config config;
    config.targets = {browser};
    // Wraps a kind in a change with a new id and default dates, then has the core word it against
    // the config above.
    const auto worded = [&](PendingKind kind) {
        return PendingText::delta(PendingChange{Uuid::random(), std::move(kind), {}, {}}, config,
                                  calendar());
    };
    // The current rule has one window, 9:00 to 12:00, and a limit of 60. The new one has no
    // windows and a limit of 90, so both parts change.
    const PendingText::Delta looser =
        worded(PendingKind::setRule(browser.id, Rule{{}, 90, std::nullopt}));
    const PendingText::Delta removal = worded(PendingKind::removeTarget(browser.id));
    // Keeps the real current value and replaces only the new one, so the wrapping shows on one
    // side of the delta.
    const PendingText::Delta longer{
        looser.now,
        "Weekdays 9:00 AM to 12:00 PM and 1:00 PM to 5:00 PM, weekends 8:00 PM to 10:00 PM, "
        "with one hour a day"};
    std::vector<QWidget*> views;
    // std::pair decays each literal to const char*, so names of different lengths give the same
    // type and can stand in one braced list.
    for (const auto& [delta, name] :
         {std::pair{looser, "a looser rule"}, std::pair{removal, "a removal"},
          std::pair{longer, "a long value wraps"},
          std::pair{PendingText::Delta{}, "empty values"}}) {
        views.push_back(caption(QString::fromLatin1(name)));
        views.push_back(new PendingDeltaView(delta));
    }
    return column(views, 4);
}

QWidget* linkedDevices() {
    const Date moment = now();
    // Builds a device last seen the given number of seconds before the fixed moment, so the ages
    // shown stay the same on every run.
    const auto device = [&](std::string name, AnchorRecord::Platform platform, bool key,
                            double secondsAgo) {
        LinkedDevice linked;
        // The id must be copied before the next line moves the name away; swapped, the id would be
        // taken from a moved-from string.
        linked.id = name;
        linked.name = std::move(name);
        linked.platform = platform;
        linked.canRelease = key;
        linked.lastSeen = moment.adding(-secondsAgo);
        return linked;
    };
    using P = AnchorRecord::Platform;
    auto* card = new EmberCard;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The rows step through the age scale: 20 seconds, two and a half minutes, 5 hours and 9 days.
    // Each row also gets the moment itself, to measure from the same time the ages were set by.
    rows->addWidget(new LinkedDeviceRow(device("workstation", P::mac, true, 20), true, moment, {}));
    rows->addWidget(new CardDivider);
    rows->addWidget(new LinkedDeviceRow(device("Phone", P::phone, true, 150), false, moment, {}));
    rows->addWidget(new CardDivider);
    rows->addWidget(
        new LinkedDeviceRow(device("Tablet", P::pad, false, 5 * 3600), false, moment, {}));
    rows->addWidget(new CardDivider);
    // The long name tests the row's width limit together with the oldest age.
    rows->addWidget(new LinkedDeviceRow(
        device("A laptop whose host name goes on well past the width of the roster", P::mac, false,
               9 * 86400),
        false, moment, {}));
    return card;
}

// The three preferences in one card, each row picking for itself as the screen would.
QWidget* linkChoices() {
    auto* card = new EmberCard;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const std::tuple<const char*, const char*, LinkChoice> samples[] = {
        {"Open the companion site", "When a site is blocked here, open its page on the phone.",
         LinkChoice::always},
        {"Send what you add",
         "When you add something here, the other devices can be told its name, and each one "
         "blocks what it can find under that name.",
         LinkChoice::ask},
        {"Take what the others add", "Names the other devices send are blocked here too.",
         LinkChoice::never},
    };
    // Puts a divider before each row except the first, so none is left at the top or bottom of the
    // card.
    bool first = true;
    for (const auto& [title, detail, choice] : samples) {
        if (!first) {
            rows->addWidget(new CardDivider);
        }
        first = false;
        // The screen stores the pick and passes it back; here the row takes it at once.
        auto self = std::make_shared<LinkChoiceRow*>(nullptr);
        // The callback is needed before the row it acts on exists, so it captures a shared slot
        // that is filled right after construction. It must not run before then, as the slot still
        // holds null. Capturing by value keeps the slot alive after this turn of the loop, and the
        // slot holds a plain pointer, so it doesn't own the row.
        auto* row = new LinkChoiceRow(QString::fromUtf8(title), QString::fromUtf8(detail), choice,
                                      [self](LinkChoice picked) { (*self)->setSelection(picked); });
        *self = row;
        rows->addWidget(row);
    }
    return card;
}

// Uses both ways to build the card: from a platform, which brings its own steps, and from an
// explicit list, here of a single step.
QWidget* linkSteps() {
    return column({caption(QStringLiteral("this computer")),
                   new LinkStepsCard(AnchorRecord::Platform::mac),
                   caption(QStringLiteral("one step")),
                   new LinkStepsCard(std::vector<DeviceLink::Step>{
                       {"It rides on your sync folder", "A single step has no divider."}})});
}

QWidget* suggestionOffers() {
    auto* narrow = new QWidget;
    // 260 is too narrow for the long sentence on one line, so the offer inside has to wrap. The
    // short offer in the outer column is left at its natural layout for comparison.
    narrow->setFixedWidth(260);
    auto* inner = new QVBoxLayout(narrow);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new SuggestionOffer(
        QStringLiteral("Also block clips.example, shorts.example and live.example, the sites "
                       "this one sends you to"),
        {}));
    return column({new SuggestionOffer(QStringLiteral("Also block clips.example"), {}),
                   caption(QStringLiteral("a long sentence wraps; the sparkle stays centred")),
                   narrow});
}

// Each caller's captions drawn in place, a caption cut after two lines, and a button
// that opens the real popup under itself.
QWidget* addChoices() {
    // Makes a popover that sits in the page like any other widget. Its pick callback is empty, so
    // clicking its rows reports nothing.
    const auto inPlace = [](const std::string& application, const std::string& website) {
        auto* popover = new AddChoicePopover(QString::fromStdString(application),
                                             QString::fromStdString(website), {});
        // Replaces the popover's window type with that of a plain widget. This is done before it
        // is shown, since changing the flags of a visible widget hides it.
        popover->setWindowFlags(Qt::Widget);
        return popover;
    };
    const auto rules = AddChoices::rulesCaptions();
    const auto anchor = AddChoices::anchorCaptions();
    auto* open = new QPushButton(QStringLiteral("Add…"));
    // Unlike the copies drawn in place, this one keeps its window flags and is tied to the button,
    // which also serves as the anchor for popUp.
    auto* popup = new AddChoicePopover(QString::fromStdString(rules.application),
                                       QString::fromStdString(rules.website), {}, open);
    // Naming the popup as context drops the connection when the popup is destroyed, so the
    // captured pointer isn't used after that.
    QObject::connect(open, &QPushButton::clicked, popup, [open, popup] { popup->popUp(open); });
    auto* popupPick = popup;
    // The popup's own pick callback is empty, so closing after a pick is wired to the clicks of
    // its two rows here.
    QObject::connect(popup->row(AddChoice::application), &QAbstractButton::clicked, popup,
                     [popupPick] { popupPick->close(); });
    QObject::connect(popup->row(AddChoice::website), &QAbstractButton::clicked, popup,
                     [popupPick] { popupPick->close(); });
    return column(
        {caption(QStringLiteral("rules half")), inPlace(rules.application, rules.website),
         caption(QStringLiteral("the Anchor")), inPlace(anchor.application, anchor.website),
         caption(QStringLiteral("a caption past two lines is cut")),
         inPlace("Any app on this computer, and every window it opens, whatever its "
                 "name and wherever it was installed from",
                 "Any site"),
         open},
        4);
}

}  // namespace

// The functions are stored, not called, so no widget exists until an entry's make is run, and each
// run builds a new set. The widget returned has no parent, so the caller has to place it or own
// it.
std::vector<Entry> targetPieceEntries() {
    return {
        {QStringLiteral("Kind tiles"), kindTiles},
        {QStringLiteral("Status chips"), statusChips},
        {QStringLiteral("Row texts"), rowTexts},
        {QStringLiteral("Half segment"), halfSegments},
        {QStringLiteral("Hero indicator"), heroIndicators},
        {QStringLiteral("Clock banner"), clockBanners},
        {QStringLiteral("Day bar"), dayBars},
        {QStringLiteral("Link traffic"), linkTraffic},
        {QStringLiteral("Pending delta"), pendingDeltas},
        {QStringLiteral("Linked devices"), linkedDevices},
        {QStringLiteral("Link choices"), linkChoices},
        {QStringLiteral("Link steps"), linkSteps},
        {QStringLiteral("Suggestion offer"), suggestionOffers},
        {QStringLiteral("Add choice"), addChoices},
    };
}

}  // namespace kestrova::Gallery
