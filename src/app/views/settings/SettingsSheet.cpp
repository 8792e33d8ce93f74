/*
 * Runs the settings sheet as one frame around a stack of pages. The cards live as long as the
 * sheet, while any other page is built when it is shown and dropped at the next change. Requests
 * raise a flag in navigation_ and call showPage, which asks page() what stands on top; back
 * buttons clear their flag the same way. Export carries bytes from the model through a save panel
 * to a file, and restore carries a chosen path to a plan kept in review_ until it is applied or
 * left. Outcomes are told in queued alerts.
 */
#include "app/views/settings/SettingsSheet.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <variant>

#include "app/browser/Browsers.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/model/AppModel.h"
#include "app/views/settings/SettingsCards.h"
#include "app/views/settings/SettingsPages.h"
#include "app/views/settings/SetupFileWriter.h"
#include "ui/FilePicker.h"
#include "ui/OverlayScrollBar.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

namespace Rows = SettingsRows;

// A string_view need not end in a zero byte, so the length goes along with the pointer.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// Called while the base class is being constructed, before any member exists, so the stack cannot
// be a member yet. The constructor fetches it back through content(), and its static_cast holds
// only while this returns a QStackedWidget.
QStackedWidget* makeStack() {
    auto* stack = new QStackedWidget;
    stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return stack;
}

const QString jsonFilter = QStringLiteral("JSON (*.json)");

}  // namespace

SettingsSheet::Panels SettingsSheet::desktopPanels() {
    return {
        [](QWidget* parent, const QString& proposedName, Chosen chosen) {
            FilePicker::saveFile(parent, text(Rows::downloadTitle), jsonFilter,
                                 proposedName + QStringLiteral(".json"), std::move(chosen));
        },
        [](QWidget* parent, Chosen chosen) {
            FilePicker::openFile(parent, text(Rows::restoreTitle), jsonFilter, std::move(chosen));
        },
    };
}

// The callbacks are matched to the cards by position alone, so their order must follow the one
// SettingsCards declares. The title can name the cards outright because every navigation flag
// starts false.
SettingsSheet::SettingsSheet(AppModel& model, QWidget* parent, Panels panels)
    : SheetFrame(text(Rows::title(Rows::Page::cards)), Rows::sheetWidth, Rows::sheetHeight,
                 makeStack(), parent),
      model_(model),
      panels_(std::move(panels)),
      pages_(static_cast<QStackedWidget*>(content())),
      scroll_(new QScrollArea),
      cards_(new SettingsCards(model, {
                                          [this] { showDevices(); },
                                          [this] { showDiagnostics(); },
                                          [this] { exportSetup(); },
                                          [this] { restoreSetup(); },
                                          [this] { confirmRemoveFilter(); },
                                          [this](const ProposalResult& r) { delaySaved(r); },
                                      })) {
    setWindowModality(Qt::WindowModal);
    scroll_->setWidget(cards_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    new OverlayScrollBar(*scroll_);
    // Has to come after setWidget, which turns background filling on for the widget it is given;
    // set earlier, this would be undone.
    cards_->setAutoFillBackground(false);
    pages_->addWidget(scroll_);
}

void SettingsSheet::showEvent(QShowEvent* event) {
    SheetFrame::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimised, and
    // are no new presentation. Refreshing on them would also put the stored delay back over one
    // being edited.
    if (!event->spontaneous()) {
        appear();
    }
}

// What every presentation reads afresh; changing pages repeats none of it.
void SettingsSheet::appear() {
    cards_->setDelayHours(model_.state().config.loosenDelayHours);
    // The model may have no browsers object or no web filter; each refresh is then skipped and the
    // rest still runs.
    if (Browsers* browsers = model_.browsers()) {
        model_.setBrowserAccess(browsers->access());
    }
    if (WebFilter* filter = model_.webFilter()) {
        filter->refresh();
    }
    // Something outside (start-up's registration, the service manager) may have moved them.
    model_.refreshLoginItems();
    model_.refreshLink();
}

void SettingsSheet::showDevices() {
    navigation_.showDevices = true;
    showPage();
}

void SettingsSheet::showDiagnostics() {
    navigation_.showDiagnostics = true;
    showPage();
}

void SettingsSheet::showLog() {
    // showDiagnostics is left as it is, so a log opened from diagnostics uncovers that page again
    // when showLog alone is cleared.
    navigation_.showLog = true;
    showPage();
}

// Takes the flag as a pointer to member, so one function serves the back button of every page.
// Only that flag changes, and showPage then works out what was underneath.
void SettingsSheet::leave(bool Rows::Navigation::*flag) {
    navigation_.*flag = false;
    showPage();
}

// Brings the frame in line with navigation_: retitles it, discards the page standing in place of
// the cards, then shows the cards or builds the next page. Call it after the flags, and review_
// where needed, are set.
void SettingsSheet::showPage() {
    const Rows::Page shown = page();
    setTitle(text(Rows::title(shown)));
    if (other_ != nullptr) {
        // The back button that led here may still be on the stack.
        pages_->removeWidget(other_);
        // removeWidget leaves the page a child of the stack, so it is hidden until the event loop
        // deletes it. Deleting at once would destroy a button whose click is still being handled.
        other_->hide();
        other_->deleteLater();
        other_ = nullptr;
    }
    switch (shown) {
        case Rows::Page::cards:
            pages_->setCurrentWidget(scroll_);
            model_.refreshLink();  // the devices card reads the link each time it shows
            return;
        case Rows::Page::activityLog:
            other_ = makeActivityLogPage(model_, Rows::logBackTitle(navigation_),
                                         [this] { leave(&Rows::Navigation::showLog); }, nullptr);
            break;
        case Rows::Page::diagnostics:
            other_ = makeDiagnosticsPage(
                model_, [this] { leave(&Rows::Navigation::showDiagnostics); },
                [this] { showLog(); }, nullptr);
            break;
        case Rows::Page::devices:
            other_ = makeDevicesPage(model_, [this] { leave(&Rows::Navigation::showDevices); },
                                     nullptr);
            break;
        case Rows::Page::review:
            // review_ holds a plan here because reviewSetup fills it before raising the flag, and
            // both ways out clear the two together.
            other_ = makeImportReviewPage(
                model_, *review_,
                [this] {
                    review_.reset();
                    leave(&Rows::Navigation::reviewing);
                },
                [this] { applyReview(); }, nullptr);
            break;
    }
    pages_->addWidget(other_);
    pages_->setCurrentWidget(other_);
}

// --- Setup files ---------------------------------------------------------------------------

// Built from the store at the tap; written whole or not at all, and a failed write is
// told, never logged as saved.
void SettingsSheet::exportSetup() {
    const auto made = model_.exportSetup();
    // The string alternative carries the reason for a failure; otherwise the result is the file's
    // name and bytes.
    if (const auto* failure = std::get_if<std::string>(&made)) {
        alert(Rows::downloadTitle, Rows::setupNotSaved(*failure));
        return;
    }
    const auto& file = std::get<AppModel::SetupFile>(made);
    if (panels_.save) {
        // The bytes are copied into the callback because the panel does not wait: `made` is gone
        // by the time a path is chosen.
        panels_.save(this, QString::fromStdString(file.name),
                     [this, bytes = file.data](const QString& path) { saveSetup(path, bytes); });
    }
}

void SettingsSheet::saveSetup(const QString& path, const std::string& bytes) {
    const auto failure = writeSetupFile(path, bytes);
    // The model hears of both outcomes, with an empty value for success; only a failure raises an
    // alert.
    model_.noteSetupSaved(failure);
    if (failure) {
        alert(Rows::downloadTitle, Rows::setupNotSaved(*failure));
    }
}

void SettingsSheet::restoreSetup() {
    if (panels_.open) {
        panels_.open(this, [this](const QString& path) { reviewSetup(path); });
    }
}

// The model reads the chosen file through its bounded reader and plans the restore.
void SettingsSheet::reviewSetup(const QString& path) {
    auto outcome = model_.review(path.toStdString());
    // A refusal ends here with the page, the flags and review_ as they were.
    if (const auto* refusal = std::get_if<ConfigImport::Refusal>(&outcome)) {
        alert(Rows::restoreTitle, refusal->message());
        return;
    }
    // The plan goes in before the page is shown, since showPage dereferences it.
    review_ = std::move(std::get<ImportPlan>(outcome));
    navigation_.reviewing = true;
    showPage();
}

void SettingsSheet::applyReview() {
    // Without a plan there is nothing to apply, so a repeated request after the reset below does
    // nothing.
    if (!review_) {
        return;
    }
    // The plan is used before it is cleared, and the page is left before the alert, so the
    // confirmation stands over the page underneath, not over a finished review.
    const std::string imported = model_.applyImport(*review_);
    review_.reset();
    navigation_.reviewing = false;
    showPage();
    alert(Rows::restoredTitle, imported);
}

// --- Alerts --------------------------------------------------------------------------------

void SettingsSheet::delaySaved(const ProposalResult& result) {
    // Built for each answer, so the message uses the clock's time zone and locale of that moment.
    const Calendar calendar(model_.clock().timeZoneIdentifier(), model_.clock().localeIdentifier());
    alert(Rows::delayAlertTitle, result.message(calendar));
}

// Asks before removing the filter and returns at once; the removal hangs on the destructive
// button's click, so closing the box any other way changes nothing.
void SettingsSheet::confirmRemoveFilter() {
    auto* box = new QMessageBox(QMessageBox::Warning, text(Rows::removeQuestion),
                                text(Rows::removeMessage), QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    auto* remove = box->addButton(text(Rows::removeTitle), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Enter lands on Cancel, so a stray key press keeps the filter.
    box->setDefaultButton(QMessageBox::Cancel);
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, not when the box was made, as the box may stand open for a
        // while.
        if (WebFilter* filter = model_.webFilter()) {
            filter->remove();
        }
    });
    SheetQueue::alert(box);
}

// Queues a message with a single OK button and returns without waiting. The box deletes itself on
// closing, so the returned pointer must not be kept beyond that.
QMessageBox* SettingsSheet::alert(std::string_view title, const std::string& message) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, text(title), QString::fromStdString(message),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Messages can carry file names or system errors, and plain text keeps any markup in them from
    // being rendered.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    SheetQueue::alert(box);
    return box;
}

}  // namespace kestrova::app
