/*
 * Carries a typed website into the model and then, once the sheet is closed, offers what goes with
 * it. add() sends the text to the rules or to the anchor; only the rules path selects the new
 * target and leaves a prompt in pendingCompanion_. offerCompanion() takes that prompt and opens a
 * second sheet, whose choice comes back through addCompanions(). The sheets' callbacks share
 * ownership of the flow, but the model is held by reference and must outlive them.
 */
#include "app/views/adding/AddWebsiteFlow.h"

#include "app/catalogue/AppCatalog.h"
#include "app/model/AppModel.h"
#include "app/views/adding/AddWebsiteSheet.h"
#include "app/views/adding/AddWebsiteText.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/home/HomeView.h"
#include "core/model/ConfigLookup.h"
#include "core/model/Hosts.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

AddWebsiteFlow::AddWebsiteFlow(AppModel& model, HomeView* home, Half destination)
    : model_(model), home_(home), destination_(destination) {}

std::optional<std::string> AddWebsiteFlow::add(const std::string& text) {
    return destination_ == Half::anchor ? addToAnchor(text) : addToRules(text);
}

std::optional<std::string> AddWebsiteFlow::addToRules(const std::string& text) {
    const auto host = Hosts::normalize(text);
    // Must be worked out before addHost(), as afterwards the configuration would already contain
    // the new target. Text that is no host leaves this false, so the code below the refusal can
    // dereference `host`.
    const bool wasNew = host && !ConfigLookup::targetForHost(model_.state().config, *host);
    const AppModel::AddOutcome outcome = model_.addHost(text);
    // A host some target already covers is a refusal too: nothing was added.
    if (!outcome.added || !wasNew) {
        return outcome.message;
    }
    if (home_) {
        home_->select(outcome.added->id);
    }
    if (outcome.added->kind.isHost() &&
        model_.state().config.link.companionSite != LinkChoice::never) {
        pendingCompanion_ = Prompt{
            *outcome.added,
            CompanionOffer::appsFor(model_.catalog().apps(*host), model_.state().config)};
    }
    return std::nullopt;
}

std::optional<std::string> AddWebsiteFlow::addToAnchor(const std::string& text) {
    const auto host = Hosts::normalize(text);
    if (!host) {
        return std::string(AddWebsiteText::notAWebsite);
    }
    return model_.addToAnchor(TargetKind::host(*host));
}

QDialog* AddWebsiteFlow::offerCompanion(QWidget* parent) {
    std::optional<Prompt> prompt = std::move(pendingCompanion_);
    // A moved-from optional still counts as holding a value, so it is reset to keep the same offer
    // from opening twice.
    pendingCompanion_.reset();
    if (!prompt || prompt->items.empty()) {
        return nullptr;
    }
    // shared_from_this() requires the flow to be owned by a shared_ptr, as makeAddWebsiteSheet()
    // does.
    auto* sheet = new CompanionSheet(
        prompt->added, prompt->items,
        [self = shared_from_this()](const std::vector<CompanionItem>& chosen) {
            self->addCompanions(chosen);
        },
        parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetQueue::present(sheet);
    return sheet;
}

// Sorts the choice into at most two model calls: application, website, application becomes one
// call with one host, then one with two applications.
void AddWebsiteFlow::addCompanions(const std::vector<CompanionItem>& chosen) {
    std::vector<std::string> hosts;
    std::vector<AppModel::AppToAdd> apps;
    for (const CompanionItem& item : chosen) {
        if (item.kind.isHost()) {
            hosts.push_back(item.kind.text());
        } else {
            apps.push_back({item.kind.text(), item.title});
        }
    }
    if (!hosts.empty()) {
        model_.addHosts(hosts);
    }
    if (!apps.empty()) {
        model_.addApps(apps);
    }
}

QDialog* makeAddWebsiteSheet(AppModel& model, HomeView& home, Half destination) {
    // Both the sheet's callback and the finished handler hold this pointer. Cancelling also emits
    // finished, but with no prompt waiting offerCompanion() returns null.
    auto flow = std::make_shared<AddWebsiteFlow>(model, &home, destination);
    auto* sheet = new AddWebsiteSheet([flow](const std::string& text) { return flow->add(text); },
                                      &home);
    // However the sheet closes, the companion offer comes after it.
    QObject::connect(sheet, &QDialog::finished, &home,
                     [flow, home = &home] { flow->offerCompanion(home); });
    return sheet;
}

}  // namespace kestrova::app
