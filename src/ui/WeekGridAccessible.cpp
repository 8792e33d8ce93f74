/*
 * Presents the week grid to assistive technologies as a group whose children are the grid's child
 * widgets, followed by one slider element per editable block. Child indexes below widgetChildren()
 * go to QAccessibleWidget; the rest index into the grid's blockOrder(), read anew on each call. A
 * block element is made when first asked for, registered with Qt and found again by its id. It
 * holds only a day and a position, so names, values, rectangles and actions go through the grid.
 */
#include "ui/WeekGridAccessible.h"

#include <QAccessibleActionInterface>

#include "ui/WeekGrid.h"

namespace kestrova {

namespace {

const QString removeAction = QStringLiteral("Remove window");

// One window block: it stands for a day and a position, and reads the grid afresh each
// time, so it follows edits without being rebuilt.
class WindowBlockAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    WindowBlockAccessible(WeekGrid* grid, int weekday, int index)
        : grid_(grid), weekday_(weekday), index_(index) {}

    // An element outlives its window: once a removal leaves the position past the day's end, text,
    // rectangle and actions give nothing. With two windows in a day, index 1 is valid and index 2
    // is not.
    bool isValid() const override {
        return grid_ && grid_->takesEdits() && index_ < int(grid_->shown(weekday_).size());
    }
    // The grid draws the blocks itself, so no QObject stands behind one; that is why block() keeps
    // ids instead of looking elements up by object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        switch (t) {
            case QAccessible::Name:
                return grid_->blockName(weekday_);
            case QAccessible::Value:
                return grid_->blockValue(weekday_, index_);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // Rounds outward, so a block from 10.4 to 20.2 is reported as 10 to 21 and no drawn edge
        // falls outside.
        const QRect local = grid_->blockRect(weekday_, index_).toAlignedRect();
        return {grid_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        const auto focus = grid_ ? grid_->focusedBlock() : std::nullopt;
        state.focused =
            grid_ && grid_->hasFocus() && focus && *focus == WeekGrid::Focus{weekday_, index_};
        state.invisible = !isValid();
        return state;
    }
    // The cast matters: the action interface is the second base and sits at another address than
    // `this`, which a void pointer could not correct later.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), removeAction, openAction()};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!isValid()) {
            return;
        }
        if (name == increaseAction()) {
            // The last argument is false, so the whole window shifts by one step and keeps its
            // length.
            grid_->nudge(weekday_, index_, int(WeekDraft::step), false);
        } else if (name == decreaseAction()) {
            grid_->nudge(weekday_, index_, -int(WeekDraft::step), false);
        } else if (name == removeAction) {
            grid_->remove(weekday_, index_);
        } else if (name == openAction()) {
            grid_->open(weekday_);
        }
    }

private:
    // Built from the day's name both when offered and when compared, so doAction() recognises the
    // string that actionNames() gave out.
    QString openAction() const { return QStringLiteral("Open ") + grid_->dayName(weekday_); }

    // Becomes null when the grid is destroyed, which isValid() tests before anything else.
    QPointer<WeekGrid> grid_;
    int weekday_;
    int index_;
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    // Qt hands over the meta-object's name, which includes the namespace. The cast below relies on
    // this match.
    if (className == QLatin1String("kestrova::WeekGrid") && object && object->isWidgetType()) {
        return new WeekGridAccessible(static_cast<WeekGrid*>(object));
    }
    return nullptr;
}

}  // namespace

WeekGridAccessible::WeekGridAccessible(WeekGrid* grid)
    : QAccessibleWidget(grid, QAccessible::Grouping) {}

WeekGridAccessible::~WeekGridAccessible() {
    for (const auto& [key, id] : blocks_) {
        // Registering gave Qt's cache the elements, so they are deleted through their ids and not
        // directly.
        QAccessible::deleteAccessibleInterface(id);
    }
}

void WeekGridAccessible::install() {
    // A static local is initialised once, so repeated calls do not add the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

WeekGrid* WeekGridAccessible::grid() const {
    return static_cast<WeekGrid*>(widget());
}

int WeekGridAccessible::widgetChildren() const {
    // Names the base class on purpose: a plain childCount() would reach the override below, which
    // calls this method, and never return.
    return QAccessibleWidget::childCount();
}

int WeekGridAccessible::childCount() const {
    return widgetChildren() + int(grid()->blockOrder().size());
}

QAccessibleInterface* WeekGridAccessible::block(int weekday, int index) const {
    const auto key = std::make_pair(weekday, index);
    auto found = blocks_.find(key);
    if (found == blocks_.end()) {
        // Made on first request and then reused, so a client sees the same element for the same
        // day and position.
        QAccessibleInterface* made = new WindowBlockAccessible(grid(), weekday, index);
        found = blocks_.emplace(key, QAccessible::registerAccessibleInterface(made)).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

QAccessibleInterface* WeekGridAccessible::child(int index) const {
    const int widgets = widgetChildren();
    if (index < widgets) {
        return QAccessibleWidget::child(index);
    }
    const auto order = grid()->blockOrder();
    // With seven child widgets, index 9 is the block at position 2 of the order.
    const std::size_t at = std::size_t(index - widgets);
    return at < order.size() ? block(order[at].weekday, order[at].index) : nullptr;
}

int WeekGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int widgets = widgetChildren();
    const auto order = grid()->blockOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Looks without creating: an element that was never handed out cannot be the child asked
        // about.
        auto found = blocks_.find({order[i].weekday, order[i].index});
        if (found != blocks_.end() && QAccessible::accessibleInterface(found->second) == child) {
            return widgets + int(i);
        }
    }
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* WeekGridAccessible::focusChild() const {
    const auto focus = grid()->focusedBlock();
    if (grid()->hasFocus() && focus) {
        return block(focus->weekday, focus->index);
    }
    return QAccessibleWidget::focusChild();
}

}  // namespace kestrova
