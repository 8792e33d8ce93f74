#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/views/editor/EditorAccess.h"
#include "foundation/Calendar.h"
#include "foundation/Uuid.h"
#include "ui/EmberCard.h"

class QLabel;
class QMenu;
class QVBoxLayout;

namespace kestrova {
class CardAction;
}

namespace kestrova::app {

class ToggleSwitch;
class WindowRow;

// The rule editor's allowed windows: a row per draft window, the "Same every day"
// switch, and the actions that add a window, show the week, take over another rule and
// copy this one to other targets. Rows keep their identity (and focus) while their
// times and days change; they are rebuilt only when drafts come or go.
class WindowsCard : public EmberCard {
public:
    WindowsCard(EditorAccess access, Calendar calendar, QWidget* parent = nullptr);

    // Shows the editor's state in place; `animated`, the rows' weekday chips come and go
    // with the card's spring.
    void refresh(bool animated = false);

    // Set by the editor: what "Visualize windows" and the apply row open.
    void setOnShowWeek(std::function<void()> action) { onShowWeek_ = std::move(action); }
    void setOnApply(std::function<void()> action) { onApply_ = std::move(action); }

    QLabel* emptyText() const { return empty_; }
    ToggleSwitch* sameEveryDaySwitch() const { return same_; }
    const std::vector<WindowRow*>& rows() const { return rows_; }
    CardAction* addButton() const { return add_; }
    CardAction* visualizeButton() const { return visualize_; }
    // Absent (hidden) while there is nothing to copy from.
    CardAction* copyButton() const { return copy_; }
    CardAction* applyButton() const { return apply_; }
    // The copy menu as it would open now; the caller owns it.
    QMenu* copyMenu(QWidget* parent = nullptr) const;

private:
    void rebuildRows();

    EditorAccess access_;
    Calendar calendar_;
    QLabel* empty_ = nullptr;
    QWidget* sameRow_ = nullptr;
    ToggleSwitch* same_ = nullptr;
    QVBoxLayout* rowBox_ = nullptr;
    std::vector<Uuid> rowIDs_;
    std::vector<WindowRow*> rows_;
    std::vector<QWidget*> rowWidgets_;
    CardAction* add_ = nullptr;
    CardAction* visualize_ = nullptr;
    QWidget* copyBox_ = nullptr;
    CardAction* copy_ = nullptr;
    QWidget* applyBox_ = nullptr;
    CardAction* apply_ = nullptr;
    std::function<void()> onShowWeek_;
    std::function<void()> onApply_;
};

}  // namespace kestrova::app
