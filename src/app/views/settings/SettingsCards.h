/*
 * Declares the widget that shows the settings as one column of cards, together with the pressable
 * diagnostics row and the callbacks the column hands back to its owner. Operations on settings go
 * to the AppModel or the web filter control, while opening other pages, exporting, restoring and
 * confirming a removal go out through SettingsCardActions. Besides pointers to its controls, the
 * column keeps one value of its own, the delay under edit, which stays apart from the stored delay
 * until it is saved.
 */
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/ProposalResult.h"
#include "app/views/settings/SettingsRows.h"
#include "core/model/Diagnostics.h"

// Only pointers to these types appear here, so forward declarations are enough; code that calls
// into a control it gets from an accessor must include that control's own header.
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kestrova {
class CardAction;
class CardDivider;
class Footnote;
class GhostButton;
}  // namespace kestrova

namespace kestrova::app {

class FilterDirections;
class SettingsChip;
class SettingsSwitch;
class SwitchRow;
class ValueRow;
class WebFilter;

// What the cards ask of the sheet around them.
struct SettingsCardActions {
    // An empty std::function throws std::bad_function_call when invoked, so the owner has to fill
    // in each action the user can reach.
    std::function<void()> showDevices;
    std::function<void()> showDiagnostics;
    std::function<void()> exportSetup;
    std::function<void()> restoreSetup;
    std::function<void()> confirmRemoveFilter;
    // The result arrives by reference, so a handler that needs it after returning must copy it.
    std::function<void(const ProposalResult&)> delaySaved;
};

// The diagnostics card's one row: a coloured dot, the summary over its explanation, and a
// chevron; the whole row takes the press.
class DiagnosticsRow : public QAbstractButton {
public:
    explicit DiagnosticsRow(QWidget* parent = nullptr);
    void setSummary(const Diagnostics& summary);
    // Refers to the row's own member: it changes with the next setSummary() and dies with the row.
    const Diagnostics& summary() const { return summary_; }
    QSize sizeHint() const override;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so nothing of the row is drawn unless this
    // override draws it.
    void paintEvent(QPaintEvent* event) override;

private:
    Diagnostics summary_;
};

// The settings sheet's card list, in its fixed order. Every control calls one model (or
// filter control) operation; the cards follow the model's signals in place.
class SettingsCards : public QWidget {
public:
    // `model` is kept by reference and must outlive the widget; the actions are kept by value, so
    // whatever their closures capture has to live as long as the widget can call them.
    SettingsCards(AppModel& model, SettingsCardActions actions, QWidget* parent = nullptr);

    // The delay being edited; the sheet loads the stored one each time it appears.
    std::int64_t delayHours() const { return delayHours_; }
    void setDelayHours(std::int64_t hours);

    // Controls, for the sheet's tests.
    SettingsChip* halfChip(Half half) const;
    SettingsChip* addChip(Half half) const;
    CardAction* guideAction() const { return guide_; }
    QLabel* delayValue() const { return delayValue_; }
    QToolButton* delayUp() const { return delayUp_; }
    QToolButton* delayDown() const { return delayDown_; }
    GhostButton* saveDelay() const { return saveDelay_; }
    Footnote* delayFootnote() const { return delayFootnote_; }
    CardAction* devicesAction() const { return devices_; }
    ValueRow* filterRow() const { return filterRow_; }
    CardAction* installAction() const { return install_; }
    CardAction* removeAction() const { return remove_; }
    CardAction* copyAction() const { return copy_; }
    Footnote* filterExplanation() const { return explanation_; }
    FilterDirections* filterDirections() const { return directions_; }
    const std::vector<ValueRow*>& browserRows() const { return browserRows_; }
    QLabel* noBrowserText() const { return noBrowser_; }
    CardAction* checkBrowsers() const { return checkBrowsers_; }
    // The switch accessors cannot be inline like the others: the members are SwitchRow pointers,
    // and reaching the switch inside one needs the full type.
    SettingsSwitch* loginSwitch() const;
    SettingsSwitch* watchdogSwitch() const;
    SettingsSwitch* digestSwitch() const;
    QLabel* digestLine() const;
    SettingsSwitch* notificationSwitch(NotificationKind kind) const;
    Footnote* notificationsFootnote() const { return notificationsFootnote_; }
    CardAction* downloadAction() const { return download_; }
    CardAction* restoreAction() const { return restore_; }
    DiagnosticsRow* diagnosticsRow() const { return diagnostics_; }

private:
    void addHeading(std::string_view text);
    QVBoxLayout* addCard();
    void addFootnote(Footnote* footnote);

    void buildStart();
    void buildDelay();
    void buildDevices();
    void buildWeb();
    void buildBrowsers();
    void buildEnforcement();
    void buildRecord();
    void buildNotifications();
    void buildSetup();
    void buildDiagnostics();

    void followStart();
    void followDelay();
    void followDevices();
    void followFilter();
    void followBrowsers();
    void followLoginItems();
    void followNotifications();
    void followDiagnostics();

    void copyDiagnostics();
    void checkBrowserAddOns();

    AppModel& model_;
    SettingsCardActions actions_;
    // A QPointer turns null by itself when the filter object is destroyed, so test it before each
    // use rather than assuming the filter is still there.
    QPointer<WebFilter> filter_;
    QVBoxLayout* column_;
    std::int64_t delayHours_ = 24;

    // Both maps are keyed by Half but mean different things: the first picks a half, the second
    // says where an addition made on the anchor half goes, with Half::rules standing for the new
    // rule chip.
    std::map<Half, SettingsChip*, HalfOrder> halfChips_;
    std::map<Half, SettingsChip*, HalfOrder> addChips_;
    // The control pointers start null, so an accessor returns null until its control is built.
    // They own nothing; Qt deletes a control along with its parent widget.
    CardAction* guide_ = nullptr;
    QLabel* delayValue_ = nullptr;
    QToolButton* delayUp_ = nullptr;
    QToolButton* delayDown_ = nullptr;
    GhostButton* saveDelay_ = nullptr;
    Footnote* delayFootnote_ = nullptr;
    CardAction* devices_ = nullptr;
    ValueRow* filterRow_ = nullptr;
    CardDivider* installDivider_ = nullptr;
    CardAction* install_ = nullptr;
    CardDivider* removeDivider_ = nullptr;
    CardAction* remove_ = nullptr;
    CardAction* copy_ = nullptr;
    Footnote* explanation_ = nullptr;
    FilterDirections* directions_ = nullptr;
    QVBoxLayout* browsersCard_ = nullptr;
    QLabel* noBrowser_ = nullptr;
    std::vector<ValueRow*> browserRows_;
    std::vector<CardDivider*> browserDividers_;
    CardAction* checkBrowsers_ = nullptr;
    SwitchRow* login_ = nullptr;
    SwitchRow* watchdog_ = nullptr;
    SwitchRow* digest_ = nullptr;
    // Iterates in the order of the enum's values, which need not be the order of
    // NotificationKinds::all. A const lookup has to use find() or at(), since operator[] would
    // insert a null row.
    std::map<NotificationKind, SwitchRow*> notificationRows_;
    Footnote* notificationsFootnote_ = nullptr;
    CardAction* download_ = nullptr;
    CardAction* restore_ = nullptr;
    DiagnosticsRow* diagnostics_ = nullptr;
};

}  // namespace kestrova::app
