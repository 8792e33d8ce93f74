#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/InstalledApp.h"
#include "core/model/Config.h"
#include "core/model/Target.h"
#include "core/model/TargetKind.h"

namespace kestrova::app {

// One companion offered after an addition: an application for a website, or a website
// for an application.
struct CompanionItem {
    TargetKind kind;
    std::string title;     // the application's name, or the host
    std::string subtitle;  // its identifier, or what a website covers

    friend bool operator==(const CompanionItem&, const CompanionItem&) = default;
};

// The companion sheet's words, size and choice, and the companions of a new target.
namespace CompanionOffer {

inline constexpr std::string_view siteSubtitle = "The site and its subdomains, in every browser";
inline constexpr int width = 460;
inline constexpr int rowHeight = 50;

// The installed applications that serve a host (as the catalogue lists them), those
// already targets left out.
std::vector<CompanionItem> appsFor(const std::vector<InstalledApp>& served, const Config& config);
// An application's companion websites, those already covered left out.
std::vector<CompanionItem> sitesFor(const InstalledApp& app, const Config& config);

// Room for up to four rows; further rows scroll.
int height(std::size_t items);
std::string title(const Target& added, const std::vector<CompanionItem>& items);
std::string explanation(const Target& added, std::size_t items);
std::string footnote(const Target& added, std::size_t items);
// By the number switched on: "Add" (disabled), "Add it too", "Add 3 too".
std::string buttonTitle(std::size_t selected);
// The way out that adds nothing: "Just the app" or "Just the site".
std::string skipTitle(const Target& added);
// The items switched on, in the items' own order.
std::vector<CompanionItem> selected(const std::vector<CompanionItem>& items,
                                    const std::set<TargetKind>& chosen);

}  // namespace CompanionOffer

}  // namespace kestrova::app
