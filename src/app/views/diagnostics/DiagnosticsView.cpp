/*
 * Shows the diagnostics rows and repair buttons, building each widget once and afterwards changing
 * only text, colour and visibility. Model signals and showEvent() lead to follow(), which takes a
 * fresh reading(), has DiagnosticsRows turn it into rows and writes them into the labels by
 * position. The shared store answer is the one value cached here, in storeOpens_, and has to be
 * updated before follow() for a change to appear. Button presses go through run() to the model or
 * to the log callback.
 */
#include "app/views/diagnostics/DiagnosticsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "foundation/Calendar.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const QColor& color(DiagnosticsRows::Tone tone) {
    switch (tone) {
        case DiagnosticsRows::Tone::cream: return Ember::cream();
        case DiagnosticsRows::Tone::ember: return Ember::ember();
        case DiagnosticsRows::Tone::muted: return Ember::muted();
    }
    // Reached only by a value outside the enumerators; it gives every path a colour to return.
    return Ember::muted();
}

}  // namespace

DiagnosticsView::DiagnosticsView(AppModel& model, std::function<void()> onBack,
                                 std::function<void()> onOpenLog, QWidget* parent)
    : QWidget(parent), model_(model), onOpenLog_(std::move(onOpenLog)) {
    setObjectName(QStringLiteral("diagnostics"));
    // Asked before the rows are built, because reading() takes the store's state from this field
    // and not from the model.
    storeOpens_ = model_.sharedStoreOpens();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto* back = pageBackButton(qs(DiagnosticsRows::backTitle), std::move(onBack));
    back_ = back;
    auto* backRow = new QHBoxLayout;
    backRow->setContentsMargins(pageSide, 0, pageSide, 0);
    backRow->addWidget(back, 0, Qt::AlignLeft);
    outer->addLayout(backRow);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = sheetScroll(column);
    column->setContentsMargins(pageSide, 0, pageSide, pageBottom);
    outer->addWidget(scroll, 1);

    const auto body = EmberFont::emberBody(13, EmberFont::BodyWeight::regular);
    auto* status = new EmberCard;
    auto* statusRows = new QVBoxLayout(status);
    statusRows->setContentsMargins(0, 0, 0, 0);
    statusRows->setSpacing(0);
    // Only the titles and the number of rows are used from this call, so the calendar's zone does
    // not matter here. The value labels start empty and follow() fills them with the model's own
    // zone and locale.
    const auto rows = DiagnosticsRows::rows(reading(), Calendar("UTC"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            statusRows->addWidget(new CardDivider);
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->addWidget(sheetLabel(QString::fromStdString(rows[i].title), body, Ember::cream()));
        line->addStretch(1);
        auto* value = sheetLabel({}, body, Ember::muted(), true);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value, 1);
        values_.push_back(value);
        statusRows->addWidget(row);
    }
    column->addWidget(status);
    column->addWidget(new SectionLabel(qs(DiagnosticsRows::actionsHeading)));

    auto* actionsCard = new EmberCard;
    auto* actionRows = new QVBoxLayout(actionsCard);
    actionRows->setContentsMargins(0, 0, 0, 0);
    actionRows->setSpacing(0);
    // Every action is built once; the notification check hides while not needed.
    for (const auto& action : DiagnosticsRows::actions(std::nullopt)) {
        // This divider is permanent, since the re-apply button above it is always shown. The one
        // after the notification check is kept in a field so that it can be hidden together with
        // its button.
        if (action.kind == DiagnosticsRows::ActionKind::activityLog) {
            actionRows->addWidget(new CardDivider);
        }
        // Copied out of the loop variable so that the click handler holds its own kind after the
        // loop has ended.
        const auto kind = action.kind;
        auto* button = new CardAction(
            QString::fromStdString(action.title),
            action.symbol ? std::optional<QString>(QString::fromStdString(*action.symbol))
                          : std::nullopt,
            std::nullopt, color(action.tone), [this, kind] { run(kind); });
        // The position in actions_ doubles as the ActionKind value: the check is at 0, re-apply at
        // 1 and the activity log at 2. Reordering the enum or the list from
        // DiagnosticsRows::actions() without the other would make lookups return the wrong button.
        actions_.push_back(button);
        actionRows->addWidget(button);
        if (kind == DiagnosticsRows::ActionKind::checkNotifications) {
            notificationsDivider_ = new CardDivider;
            actionRows->addWidget(notificationsDivider_);
        }
    }
    column->addWidget(actionsCard);
    column->addStretch(1);

    connect(&model_, &AppModel::notificationsGrantedChanged, this, [this] { follow(); });
    connect(&model_, &AppModel::browserAccessChanged, this, [this] { follow(); });
    // A state change is the only one of these signals that repeats the shared store check; the
    // others, the tick included, reuse the cached answer.
    connect(&model_, &AppModel::stateChanged, this, [this] {
        storeOpens_ = model_.sharedStoreOpens();
        follow();
    });
    // The filter's status has no signal of its own; the tick catches its changes.
    connect(&model_, &AppModel::nowChanged, this, [this] { follow(); });
    // Needs the labels, the buttons and the divider to exist already, so it comes last.
    follow();
}

DiagnosticsRows::Reading DiagnosticsView::reading() const {
    return {model_.notificationsGranted(), storeOpens_, model_.webFilterStatus().label(),
            model_.browserAccess(), model_.state().runtime.lastReconcile};
}

// Reads the labels themselves, so the result is what the last follow() wrote and not a new
// reading.
std::vector<QString> DiagnosticsView::values() const {
    std::vector<QString> shown;
    for (QLabel* value : values_) {
        shown.push_back(value->text());
    }
    return shown;
}

// Decides from the model's current answer, not from the button's visibility, which lets follow()
// use it to set that visibility.
CardAction* DiagnosticsView::action(DiagnosticsRows::ActionKind kind) const {
    const auto offered = DiagnosticsRows::actions(model_.notificationsGranted());
    const bool isOffered = std::any_of(offered.begin(), offered.end(),
                                       [&](const auto& action) { return action.kind == kind; });
    return isOffered ? actions_[std::size_t(kind)] : nullptr;
}

void DiagnosticsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Browsers started or add-ons connected since the last look count now.
    storeOpens_ = model_.sharedStoreOpens();
    // The follow() after this runs whether or not the refresh emits a signal, so a changed store
    // answer is shown too.
    model_.refreshBrowserAccess();
    follow();
}

void DiagnosticsView::follow() {
    // Made anew on each pass, so a changed time zone or locale reaches the last enforcement time.
    const Calendar calendar(model_.clock().timeZoneIdentifier(), model_.clock().localeIdentifier());
    const auto rows = DiagnosticsRows::rows(reading(), calendar);
    // Both sizes come from DiagnosticsRows::rows() and match; the double bound keeps the indexing
    // valid if they ever differ. With storeOpens_ false, for example, index 1 gets "Missing" in
    // the ember tone.
    for (std::size_t i = 0; i < rows.size() && i < values_.size(); ++i) {
        const QString value = QString::fromStdString(rows[i].value);
        if (values_[i]->text() != value) {
            values_[i]->setText(value);
        }
        setLabelColor(*values_[i], color(rows[i].tone));
    }
    // Button and divider go together: with the button alone hidden, the card would begin with a
    // divider.
    const bool offersCheck = action(DiagnosticsRows::ActionKind::checkNotifications) != nullptr;
    actions_[std::size_t(DiagnosticsRows::ActionKind::checkNotifications)]->setVisible(offersCheck);
    notificationsDivider_->setVisible(offersCheck);
}

void DiagnosticsView::run(DiagnosticsRows::ActionKind kind) {
    switch (kind) {
        case DiagnosticsRows::ActionKind::checkNotifications:
            model_.refreshNotificationStatus();
            break;
        case DiagnosticsRows::ActionKind::reapply: model_.enforce("manual"); break;
        case DiagnosticsRows::ActionKind::activityLog:
            // The callback may be empty, and calling an empty std::function throws.
            if (onOpenLog_) {
                onOpenLog_();
            }
            break;
    }
}

}  // namespace kestrova::app
