/*
 * Sorts kept companions into the model's two batches and steps through the offers that follow an
 * add. Each step takes its pending offer out as it runs, so an offer is not repeated.
 */
#include "app/views/adding/HomeAdds.h"

#include "core/model/ConfigLookup.h"

namespace kestrova::app {

namespace HomeAdds {

Batch split(const std::vector<CompanionItem>& kept) {
    Batch batch;
    for (const CompanionItem& item : kept) {
        // Any kind that is not a host goes in as an application.
        if (item.kind.isHost()) {
            batch.hosts.push_back(item.kind.text());
        } else {
            batch.apps.emplace_back(item.kind.text(), item.title);
        }
    }
    return batch;
}

}  // namespace HomeAdds

AddOffers::Next AddOffers::offerCompanion(bool shouldOfferWebFilter) {
    std::optional<CompanionPrompt> prompt = std::move(pendingCompanion_);
    // A moved-from optional still holds a value, so it must be reset explicitly.
    pendingCompanion_.reset();
    if (prompt && !prompt->items.empty()) {
        companionPrompt_ = std::move(prompt);
        return Next::companion;
    }
    return offerWebFilter(shouldOfferWebFilter);
}

AddOffers::Next AddOffers::offerWebFilter(bool shouldOfferWebFilter) {
    companionPrompt_.reset();
    std::optional<std::string> host = std::move(pendingFilterHost_);
    pendingFilterHost_.reset();
    // A host that is not offered is dropped, not kept for later.
    if (host && shouldOfferWebFilter) {
        filterOfferHost_ = std::move(host);
        return Next::webFilter;
    }
    return Next::nothing;
}

}  // namespace kestrova::app
