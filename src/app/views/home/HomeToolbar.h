#pragma once

#include <QWidget>
#include <functional>

#include "app/views/sheetkit/HomeRows.h"

class QToolButton;

namespace kestrova::app {

// The window's actions: pending changes, Settings, Help and Add. It draws the items
// it is given and reports presses; the home decides what they open.
class HomeToolbar : public QWidget {
public:
    struct Actions {
        std::function<void()> pending;
        std::function<void()> settings;
        std::function<void()> help;
        std::function<void()> add;
    };

    explicit HomeToolbar(Actions actions, QWidget* parent = nullptr);

    // In place: the buttons keep their focus.
    void show(const HomeRows::ToolbarItem& pending, const HomeRows::ToolbarItem& add);

    QToolButton* pendingButton() const { return pending_; }
    QToolButton* settingsButton() const { return settings_; }
    QToolButton* helpButton() const { return help_; }
    QToolButton* addButton() const { return add_; }

private:
    QToolButton* button(const std::function<void()>& action);
    static void apply(QToolButton* button, const HomeRows::ToolbarItem& item);

    Actions actions_;
    QToolButton* pending_;
    QToolButton* settings_;
    QToolButton* help_;
    QToolButton* add_;
    HomeRows::ToolbarItem shownPending_;
    HomeRows::ToolbarItem shownAdd_;
};

}  // namespace kestrova::app
