#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/InstalledApp.h"
#include "app/views/adding/CompanionOffer.h"
#include "core/model/Config.h"
#include "core/model/Target.h"
#include "core/model/TargetKind.h"
#include "foundation/Uuid.h"

namespace kestrova::app {

// A companion offer made by an add; a fresh `id` tells one offer from the next.
struct CompanionPrompt {
    Uuid id;
    Target added;
    std::vector<CompanionItem> items;

    friend bool operator==(const CompanionPrompt&, const CompanionPrompt&) = default;
};

// What follows an add from the main window, worked out from the configuration and
// the catalogue's answers. Pure.
namespace HomeAdds {

inline constexpr const char* notAWebsite = "That does not look like a website.";

// The kept items as the model's two batch adds take them.
struct Batch {
    std::vector<std::string> hosts;
    std::vector<std::pair<std::string, std::string>> apps;  // application id and name

    friend bool operator==(const Batch&, const Batch&) = default;
};
Batch split(const std::vector<CompanionItem>& kept);

}  // namespace HomeAdds

// The offers that follow an add, one after the other as the sheets close: nothing is
// shown while the add sheet is up; when it closes the companion sheet (when it has
// something to offer), then the web-filter offer (when a website was added and the
// model wants it offered).
class AddOffers {
public:
    enum class Next { nothing, companion, webFilter };

    // Left by an add while its sheet is up.
    void setPendingCompanion(CompanionPrompt prompt) { pendingCompanion_ = std::move(prompt); }
    void setPendingFilterHost(std::string host) { pendingFilterHost_ = std::move(host); }

    // The add sheet closed.
    Next offerCompanion(bool shouldOfferWebFilter);
    // The companion sheet closed, or there was none to show.
    Next offerWebFilter(bool shouldOfferWebFilter);
    // The web-filter offer closed.
    void filterOfferClosed() { filterOfferHost_.reset(); }

    // The offers on screen.
    const std::optional<CompanionPrompt>& companionPrompt() const { return companionPrompt_; }
    const std::optional<std::string>& filterOfferHost() const { return filterOfferHost_; }
    // The offers waiting for the add sheet to close.
    const std::optional<CompanionPrompt>& pendingCompanion() const { return pendingCompanion_; }
    const std::optional<std::string>& pendingFilterHost() const { return pendingFilterHost_; }

private:
    std::optional<CompanionPrompt> pendingCompanion_;
    std::optional<CompanionPrompt> companionPrompt_;
    std::optional<std::string> pendingFilterHost_;
    std::optional<std::string> filterOfferHost_;
};

}  // namespace kestrova::app
