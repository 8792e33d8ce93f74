// Specimens of the week grid, the tier picker and the caution banner, live: the grid
// and the picker take edits and say what they handed on.
#include <QLabel>
#include <QVBoxLayout>

#include "core/kit/UtilityPickerFace.h"
#include "core/model/UtilityText.h"
#include "core/policy/TimeFormat.h"
#include "foundation/Calendar.h"
#include "ui/CautionBanner.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/UtilityPicker.h"
#include "ui/WeekGrid.h"
#include "ui/gallery/Gallery.h"

namespace kestrova::Gallery {

namespace {

constexpr int monday = 2;

// The label starts without a parent, so the caller must place it in a layout or widget that takes
// it over. Changing the palette takes a copy, an edit and a write back, because the label hands
// out its palette as const.
QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(EmberFont::font(EmberFont::emberBody(11, EmberFont::BodyWeight::medium)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Ember::muted());
    label->setPalette(palette);
    return label;
}

// Working days, a split Tuesday, an evening past midnight and a short Friday window.
WeekDraft sampleWeek() {
    // Start and end are minutes from midnight: 540 to 1020 is 9:00 to 17:00. The night from 22:00
    // to 2:00 is given as two windows, 1320 to 1440 on Wednesday and 0 to 120 on Thursday.
    // Friday's 720 to 735 is a quarter of an hour after noon.
    std::vector<TimeWindow> windows = {
        {540, 1020, Weekdays::monday}, {540, 660, Weekdays::tuesday},
        {840, 930, Weekdays::tuesday}, {1320, 1440, Weekdays::wednesday},
        {0, 120, Weekdays::thursday},  {720, 735, Weekdays::friday},
        {420, 1380, Weekdays::sunday},
    };
    return WeekDraft(windows);
}

// Adding the content to the layout makes it a child of the card, so the caller has just the card
// to place.
QWidget* inCard(QWidget* content) {
    auto* card = new EmberCard;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content);
    return card;
}

// Both callbacks hold the status label as a bare pointer and overwrite its text, so the label must
// live as long as the grid can call them. The hint stays until the first callback runs.
QWidget* weekGrid(WeekDraft week, bool isEditable) {
    auto* status =
        note(QStringLiteral("Drag a window, stretch it at an edge, click a free hour "
                            "to add one; arrows and Delete on a focused window."));
    auto* grid = new WeekGrid(std::move(week), monday, calendar(), WeekMetrics{17, 44}, isEditable,
                              [status](int weekday) {
                                  status->setText(QStringLiteral("Opens ") +
                                                  QString::fromStdString(TimeFormat::weekdaySymbol(
                                                      weekday, false, calendar())));
                              });
    // The text is built afresh from the whole draft, not from the one edit. A day with two windows
    // is named twice, once before each span.
    grid->setOnChange([status](const WeekDraft& changed) {
        QString text;
        for (const auto& [weekday, spans] : changed.spans) {
            for (const TimeWindow& span : spans) {
                text +=
                    QString::fromStdString(TimeFormat::weekdaySymbol(weekday, true, calendar()) +
                                           " " + TimeFormat::span(span, calendar())) +
                    QStringLiteral("; ");
            }
        }
        // Empty text means that no day holds a span, as after the last window is deleted.
        status->setText(text.isEmpty() ? QStringLiteral("No windows: open all day") : text);
    });
    return column({inCard(grid), status}, 6);
}

QWidget* editableWeek() {
    return weekGrid(sampleWeek(), true);
}

QWidget* openWeek() {
    return weekGrid(WeekDraft{}, true);
}

QWidget* tierPicker() {
    auto* status = note(QStringLiteral("Base delay 24 hours; Kestrova suggests hazard."));
    // The numbers and tiers here repeat what the note above says, so change them together.
    auto* picker =
        new UtilityPicker(Utility::useful, 24, Utility::hazard, [status](Utility picked) {
            status->setText(QStringLiteral("Picked ") +
                            QString::fromStdString(UtilityText::name(picked)));
        });
    picker->setFixedWidth(360);
    return column({picker, status}, 6);
}

QWidget* cautionBanners() {
    std::vector<QWidget*> rows;
    const auto add = [&](const QString& caption, const CautionBannerFace& face) {
        rows.push_back(note(caption));
        auto* banner = new CautionBanner(face);
        // A fixed size keeps the layout from fitting the height to the width, so the height is
        // asked for at the same 360 the banner gets.
        banner->setFixedSize(360, banner->heightForWidth(360));
        rows.push_back(banner);
    };
    // The face is optional: when there is none for this target, its caption is left out along with
    // the banner.
    if (auto essential = CautionBannerFace::blocking("Mail", Utility::essential, std::nullopt)) {
        add(QStringLiteral("blocking an essential target"), *essential);
    }
    if (auto useful = CautionBannerFace::blocking("Maps", Utility::useful, std::nullopt)) {
        add(QStringLiteral("blocking a useful target"), *useful);
    }
    add(QStringLiteral("the Anchor pane without its sync folder"),
        CautionBannerFace::cloudUnreachable());
    return column(rows, 4);
}

}  // namespace

// The builders are passed by name and not called here, so listing the entries creates no widgets.
std::vector<Entry> weekPieceEntries() {
    return {
        {QStringLiteral("Week grid"), editableWeek},
        {QStringLiteral("Week grid without windows"), openWeek},
        {QStringLiteral("Tier picker"), tierPicker},
        {QStringLiteral("Caution banners"), cautionBanners},
    };
}

}  // namespace kestrova::Gallery
