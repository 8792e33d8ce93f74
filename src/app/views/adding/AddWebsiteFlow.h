#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/adding/CompanionOffer.h"
#include "core/model/Half.h"
#include "core/model/Target.h"

class QDialog;
class QWidget;

namespace kestrova::app {

class AppModel;
class HomeView;

// What the home does with the add-website sheet's text: adds the host to the rules or
// to the Anchor's list through the model, selects a new target, and once the sheet
// has closed offers the new website's applications.
class AddWebsiteFlow : public std::enable_shared_from_this<AddWebsiteFlow> {
public:
    struct Prompt {
        Target added;
        std::vector<CompanionItem> items;
    };

    AddWebsiteFlow(AppModel& model, HomeView* home, Half destination);

    // The sheet's `onAdd`: none when taken, else the refusal to show.
    std::optional<std::string> add(const std::string& text);
    // The companion offer waiting for the sheet to close.
    const std::optional<Prompt>& pendingCompanion() const { return pendingCompanion_; }
    // Opens the waiting offer window-modal over `parent` and clears it; null when none.
    // The sheet keeps the flow alive while it is open.
    QDialog* offerCompanion(QWidget* parent);
    // The companion sheet's `onAdd`: websites first, then applications, in order.
    void addCompanions(const std::vector<CompanionItem>& chosen);

private:
    std::optional<std::string> addToRules(const std::string& text);
    std::optional<std::string> addToAnchor(const std::string& text);

    AppModel& model_;
    QPointer<HomeView> home_;
    Half destination_;
    std::optional<Prompt> pendingCompanion_;
};

// The add-website sheet as the home opens it, over the flow above.
QDialog* makeAddWebsiteSheet(AppModel& model, HomeView& home, Half destination);

}  // namespace kestrova::app
