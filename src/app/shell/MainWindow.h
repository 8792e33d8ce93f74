#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

#include "core/policy/DropRefusal.h"

class QAction;
class QMenu;

namespace kestrova::app {

class MenuRoute;

// The main window: the menus of the application on its menu bar, and the home view
// as its central widget. The menus never act themselves; they leave requests in the
// route, which the home view carries out.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize minimumContent{880, 580};
    static constexpr QSize defaultSize{980, 660};

    // The refusal a drop by hand would meet now, or none.
    using DropRefusalSource = std::function<std::optional<Policy::DropRefusal>()>;

    MainWindow(MenuRoute& route, DropRefusalSource dropRefusal, QWidget* parent = nullptr);

    // Puts `view` in the window, replacing (and deleting) the one before.
    void setContent(QWidget* view);
    // Adds the help menu's items.
    void addHelpAction(QAction* action);
    // Reads the drop refusal again and updates the Anchor menu when it changed; call
    // whenever the model's state, clock, cloud or link moved.
    void updateAnchorItems();

    QAction* rulesHalfAction() const { return rulesHalf_; }
    QAction* anchorHalfAction() const { return anchorHalf_; }
    QAction* addApplicationAction() const { return addApplication_; }
    QAction* addWebsiteAction() const { return addWebsite_; }
    QAction* visualizeAction() const { return visualize_; }
    QAction* dropAnchorAction() const { return dropAnchor_; }
    QAction* refusalLineAction() const { return refusalLine_; }
    QAction* quitAction() const { return quit_; }

    // The first sentence of a refusal, up to and including its first full stop.
    static QString firstSentence(const QString& message);

signals:
    // Quit from the File menu or Ctrl+Q; the quit guard answers.
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildFileMenu();
    void buildViewMenu();
    void buildRulesMenu();
    void buildAnchorMenu();
    void followHalf();
    void followRuleOpen();

    MenuRoute& route_;
    DropRefusalSource dropRefusal_;
    QMenu* helpMenu_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* rulesHalf_ = nullptr;
    QAction* anchorHalf_ = nullptr;
    QAction* addApplication_ = nullptr;
    QAction* addWebsite_ = nullptr;
    QAction* visualize_ = nullptr;
    QAction* dropAnchor_ = nullptr;
    QAction* refusalLine_ = nullptr;
};

}  // namespace kestrova::app
