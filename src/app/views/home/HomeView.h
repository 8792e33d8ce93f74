#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/MenuRoute.h"
#include "app/views/adding/HomeAdds.h"
#include "app/views/list/ListHost.h"
#include "app/views/sheetkit/HomeRows.h"
#include "core/help/HelpTopic.h"
#include "core/kit/AddChoice.h"
#include "core/model/Half.h"
#include "foundation/Uuid.h"
#include "ui/AddChoicePopover.h"

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace kestrova {
class EmberWall;
class HalfSegment;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class FilterField;
class HeldList;
class LinkTrafficView;
class RulesDetail;
class RulesList;
class HomeToolbar;
class SidebarHeader;

// The home of the main window: the toolbar, a fixed-width sidebar (header, the
// Rules/Anchor switch, the filter and the half's list) beside the detail pane, over the
// ember wall. It owns the home's transient state (the half shown, the filter, where an
// add goes, which sheet is up) and redraws in place on the model's changes, so focus,
// typing and scrolling survive the once-a-second tick.
class HomeView : public QWidget, public ListHost {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 340;

    // The sheets the home opens.
    enum class Sheet { addApplication, addWebsite, pending, settings, companion, webFilterOffer };

    HomeView(AppModel& model, Half start, QWidget* parent = nullptr);

    Half half() const { return half_; }
    // Shows a half (the switch, or the View menu); empties the filter.
    void showHalf(Half half) override;
    const QString& filter() const override { return filter_; }
    Half addDestination() const { return addDestination_; }

    // A menu's add: straight to the sheet, no choice popover.
    void addFromMenu(AddChoice choice);
    // The toolbar's Add: chooses the destination and offers the choice.
    void add();
    // What a choice popover's pick does, for the destination it was opened for.
    void pick(AddChoice choice, Half destination) override;

    // The target whose rule editor the Rules half's detail shows.
    const std::optional<Uuid>& selection() const override { return selection_; }
    void select(std::optional<Uuid> id) override;
    // A selection that names a target of the configuration, whichever half is shown.
    bool isRuleOpen() const;

    std::optional<Sheet> shownSheet() const;
    QDialog* sheet() const { return sheet_; }
    AddChoicePopover* addChoice() const { return addChoice_; }

    HomeToolbar* toolbar() const { return toolbar_; }
    SidebarHeader* header() const { return header_; }
    HalfSegment* segment() const { return segment_; }
    FilterField* filterField() const { return filterField_; }
    QLabel* noMatches() const { return noMatches_; }
    // Where the half's list goes.
    QWidget* listHost() const { return listHost_; }
    RulesList* rulesList() const { return rulesList_; }
    HeldList* heldList() const { return heldList_; }
    // The additions waiting to cross the link, for the half in view.
    LinkTrafficView* traffic(Half half) const {
        return half == Half::rules ? rulesTraffic_ : heldTraffic_;
    }
    QStackedWidget* detail() const { return detail_; }

    // --- The menus' route ------------------------------------------------------------
    // From now on the route hears the half shown and whether a rule is open, and the
    // home carries out the requests the menus leave there.
    void followMenu(MenuRoute& route);
    // One menu request; the handled ones are then cleared from the route, and
    // "Visualize Windows…" is left there for the rule editor.
    void perform(std::optional<MenuRoute::Request> request);
    // The "Anchor" alert with a refusal; none shows nothing.
    void showAnchorMessage(const std::optional<std::string>& message);
    QMessageBox* anchorAlert() const { return anchorAlert_; }
    // The help window on a topic, or on its hub.
    void openHelp(std::optional<HelpTopic> topic);

    // --- Adding --------------------------------------------------------------------
    // The add sheets' actions, their one way to the model; the offers they leave come
    // when the sheet closes.
    // The add-application sheet's pick, toward the current destination.
    void pickApplications(const std::vector<InstalledApp>& apps);
    // The add-website sheet's add: the text the sheet shows, or none when the site was
    // taken (or already a target, which is then selected) and the sheet may close.
    std::optional<std::string> addWebsite(const std::string& text);
    // The companion sheet's add, with the items the user kept, in the sheet's order.
    void addCompanions(const std::vector<CompanionItem>& kept);
    // The companion offer and the web-filter offer, on screen or waiting.
    const AddOffers& offers() const { return offers_; }

signals:
    void halfChanged(kestrova::Half half);
    void selectionChanged();
    // The help window on its hub.
    void helpRequested();
    // The help window on a topic.
    void helpTopicRequested(kestrova::HelpTopic topic);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildDetail();
    void refresh();
    void setFilter(const QString& text);
    void openSheet(Sheet sheet);
    void openAddSheet(AddChoice choice, Half destination);
    void sheetClosed(Sheet sheet);
    void openOffer(AddOffers::Next next);

    AppModel& model_;
    Half half_;
    QString filter_;
    Half addDestination_ = Half::rules;
    std::optional<Uuid> selection_;
    std::optional<Sheet> shownSheet_;
    QPointer<QDialog> sheet_;
    QPointer<AddChoicePopover> addChoice_;
    AddOffers offers_;
    QPointer<QMessageBox> anchorAlert_;
    MenuRoute* menu_ = nullptr;

    EmberWall* wall_;
    HomeToolbar* toolbar_;
    QWidget* sidebar_ = nullptr;
    SidebarHeader* header_ = nullptr;
    // The half and header the sidebar was last laid out for, without the headline's text.
    std::optional<std::pair<Half, HomeRows::Header>> laidOut_;
    HalfSegment* segment_ = nullptr;
    FilterField* filterField_ = nullptr;
    QWidget* listHost_ = nullptr;
    RulesList* rulesList_ = nullptr;
    HeldList* heldList_ = nullptr;
    LinkTrafficView* rulesTraffic_ = nullptr;
    LinkTrafficView* heldTraffic_ = nullptr;
    QLabel* noMatches_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    RulesDetail* rulesDetail_ = nullptr;
};

}  // namespace kestrova::app
