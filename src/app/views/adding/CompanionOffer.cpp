/*
 * Works out which companions a new target still lacks and words the sheet that offers them.
 * appsFor and sitesFor drop whatever the configuration already targets, and the items left carry
 * the kind that later identifies them. The wording turns on two things: whether the added target
 * is an application, and whether there is exactly one item. selected then narrows the items to the
 * kinds switched on.
 */
#include "app/views/adding/CompanionOffer.h"

#include <algorithm>

#include "core/model/ConfigLookup.h"

namespace kestrova::app::CompanionOffer {

namespace {

// Only the primary kind says what was added.
bool addedApp(const Target& added) {
    return added.kind.isMacApp();
}

}  // namespace

std::vector<CompanionItem> appsFor(const std::vector<InstalledApp>& served, const Config& config) {
    std::vector<CompanionItem> items;
    for (const InstalledApp& app : served) {
        if (!ConfigLookup::targetForBundleID(config, app.bundleID)) {
            items.push_back({TargetKind::macApp(app.bundleID), app.name, app.bundleID});
        }
    }
    return items;
}

std::vector<CompanionItem> sitesFor(const InstalledApp& app, const Config& config) {
    std::vector<CompanionItem> items;
    for (const std::string& host : app.companionHosts()) {
        if (!ConfigLookup::targetForHost(config, host)) {
            // The host serves as both kind and title, since a website has no separate name here.
            items.push_back({TargetKind::host(host), host, std::string(siteSubtitle)});
        }
    }
    return items;
}

int height(std::size_t items) {
    // Two items give 240 + 2 * 50 = 340; four give 440, and so do nine, because the count stops at
    // four.
    return 240 + rowHeight * int(std::min<std::size_t>(items, 4));
}

std::string title(const Target& added, const std::vector<CompanionItem>& items) {
    // front() is read only when there is exactly one item, so an empty list falls to the plural
    // wording instead of reading a missing element.
    const bool one = items.size() == 1;
    if (addedApp(added)) {
        return one ? "Also block " + items.front().title + "?" : "Also block its websites?";
    }
    return one ? "Also block the " + items.front().title + " app?" : "Also block its apps?";
}

std::string explanation(const Target& added, std::size_t items) {
    const bool one = items == 1;
    const std::string lead = added.displayName() + " is in. ";
    if (addedApp(added)) {
        return lead + (one ? "The site is" : "The sites are") +
               " the same thing in a browser tab; blocked together, there is no back door.";
    }
    return lead + (one ? "The app is" : "The apps are") +
           " the same thing without the browser; blocked together, there is no back door.";
}

std::string footnote(const Target& added, std::size_t items) {
    return "Nothing is enforced until it has a schedule. Set " + added.displayName() +
           "'s, then apply those windows to " + (items == 1 ? "it" : "the rest") +
           " from its editor so they keep the same hours.";
}

std::string buttonTitle(std::size_t selected) {
    if (selected == 0) {
        return "Add";
    }
    return selected == 1 ? "Add it too" : "Add " + std::to_string(selected) + " too";
}

std::string skipTitle(const Target& added) {
    return addedApp(added) ? "Just the app" : "Just the site";
}

std::vector<CompanionItem> selected(const std::vector<CompanionItem>& items,
                                    const std::set<TargetKind>& chosen) {
    std::vector<CompanionItem> result;
    // Matching goes by kind alone: a chosen kind that no item has adds nothing, and items sharing
    // a chosen kind all pass.
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [&](const CompanionItem& item) { return chosen.contains(item.kind); });
    return result;
}

}  // namespace kestrova::app::CompanionOffer
