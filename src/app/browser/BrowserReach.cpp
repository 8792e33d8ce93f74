/*
 * Turns browser ids into display names and those names into the English text shown to the user.
 * found() matches installed ids against Browsers::known() and splits them by sandboxing and
 * family; sentence() then writes one passage for each group that has names. answering() and
 * headline() start from the live access list instead, so they may name fewer browsers than are
 * installed. No state is kept between calls.
 */
#include "app/browser/BrowserReach.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/browser/Browsers.h"
#include "foundation/WordList.h"

namespace kestrova::app::BrowserReach {

namespace {

// The name a user knows a browser by, from the start of its desktop-entry id.
constexpr std::pair<std::string_view, std::string_view> names[] = {
    {"chromium", "Chromium"},
    {"org.chromium.", "Chromium"},
    {"google-chrome", "Chrome"},
    {"com.google.Chrome", "Chrome"},
    {"brave", "Brave"},
    {"com.brave.", "Brave"},
    {"microsoft-edge", "Edge"},
    {"com.microsoft.Edge", "Edge"},
    {"vivaldi", "Vivaldi"},
    {"com.vivaldi.", "Vivaldi"},
    {"opera", "Opera"},
    {"com.opera.", "Opera"},
    {"firefox", "Firefox"},
    {"org.mozilla.firefox", "Firefox"},
    {"librewolf", "LibreWolf"},
    {"io.gitlab.librewolf", "LibreWolf"},
    {"floorp", "Floorp"},
    {"one.ablaze.floorp", "Floorp"},
    {"waterfox", "Waterfox"},
    {"net.waterfox.", "Waterfox"},
    {"zen", "Zen"},
    {"app.zen_browser.", "Zen"},
};

// The first matching prefix wins, so release channels fold together: "google-chrome-beta" starts
// with "google-chrome" and gives "Chrome". An id that matches no prefix is returned as it stands.
std::string nameOf(std::string_view id) {
    for (const auto& [prefix, name] : names) {
        if (id.starts_with(prefix)) {
            return std::string(name);
        }
    }
    return std::string(id);
}

// Needed because several ids share one name: "firefox" and "firefox-esr" both give "Firefox",
// which must be listed once.
void addOnce(std::vector<std::string>& list, std::string name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(std::move(name));
    }
}

}  // namespace

Found found(const std::vector<std::string>& installedIds) {
    Found result;
    for (const auto& [id, known] : Browsers::known()) {
        // Ids are compared whole here, unlike the prefixes in nameOf(), so an installed app
        // outside the table is dropped even if its id begins like a browser's.
        if (std::find(installedIds.begin(), installedIds.end(), id) == installedIds.end()) {
            continue;
        }
        // Sandboxing is tested before the family: "com.google.Chrome" is Chromium but lands in
        // sealed. With "google-chrome" installed too, "Chrome" stands in both held and sealed.
        if (known.sandboxed) {
            addOnce(result.sealed, nameOf(id));
        } else if (known.kind == BrowserKind::chromium) {
            addOnce(result.held, nameOf(id));
        } else {
            addOnce(result.byHand, nameOf(id));
        }
    }
    // The table is sorted by id; people read names.
    for (auto* list : {&result.held, &result.byHand, &result.sealed}) {
        std::sort(list->begin(), list->end());
    }
    return result;
}

std::vector<std::string> answering(const std::vector<BrowserAccess>& access) {
    std::vector<std::string> names;
    for (const BrowserAccess& browser : access) {
        if (browser.status == BrowserAccess::Status::allowed) {
            addOnce(names, nameOf(browser.appId));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Both endings carry their own full stop, and the unruled one its leading space, since nothing is
// added after the joined names.
std::string headline(const std::vector<std::string>& answering, bool ruled) {
    if (answering.empty()) {
        return ruled ? "Held only where Kestrova's add-on runs."
                     : "Held where Kestrova's add-on runs, once it has a rule.";
    }
    return "Held in " + WordList::joined(answering) + (ruled ? "." : " once it has a rule.");
}

std::string sentence(const Found& found) {
    std::vector<std::string> parts;
    if (!found.held.empty()) {
        parts.push_back("Works in " + WordList::joined(found.held) +
                        ", where Kestrova installs its add-on itself.");
    }
    if (!found.byHand.empty()) {
        // The verb follows the count of names, not of installed ids: "firefox" with "firefox-esr"
        // is one name and reads "takes".
        parts.push_back(WordList::joined(found.byHand) + (found.byHand.size() == 1 ? " takes" : " take") +
                        " the add-on only when you add it: release Firefox runs it from "
                        "about:debugging until it restarts; ESR, Developer Edition and Nightly "
                        "keep it once add-on signing is turned off.");
    }
    if (!found.sealed.empty()) {
        parts.push_back("The Flatpak or Snap " + WordList::joined(found.sealed) +
                        " cannot reach Kestrova, so only the web filter holds sites there.");
    }
    // Reached as well when browsers are installed but none of their ids is in the table.
    if (parts.empty()) {
        return "No browser that takes Kestrova's add-on was found here.";
    }
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

Found found(const std::vector<InstalledApp>& installed) {
    std::vector<std::string> ids;
    ids.reserve(installed.size());
    for (const auto& app : installed) {
        ids.push_back(app.bundleID);
    }
    return found(ids);
}

std::string sentence(const std::vector<InstalledApp>& installed) {
    return sentence(found(installed));
}

}  // namespace kestrova::app::BrowserReach
