/*
 * Works out the words, colors and choices of the devices screen as plain values from the arguments
 * alone, with no widgets and no stored state. DevicesScreen calls these functions on each refresh
 * and compares the results with what it has drawn, so equal input has to give equal output. Where
 * both matter, the sync folder is looked at before enrollment, since without it a lead about the
 * link would mislead.
 */
#include "app/views/devices/DevicesRows.h"

#include "foundation/Calendar.h"
#include "foundation/Unicode.h"

namespace kestrova::app::DevicesRows {

Layout layout(bool isEnrolled) {
    return isEnrolled ? Layout::linked : Layout::join;
}

LinkCard linkCard(const AnchorSync::LinkStatus& link, Date now, const Calendar& calendar) {
    // The order decides: a linked status is moss whatever cloudAvailable says, amber means the
    // folder is there but the link is not, and ember means neither.
    const Tint dot = link.isLinked()        ? Tint::moss
                     : link.cloudAvailable ? Tint::amber
                                           : Tint::ember;
    return {dot, link.headline(calendar), link.detail(now, calendar)};
}

std::string initialName(bool isEnrolled, const std::optional<std::string>& storedName,
                        const std::string& defaultName) {
    // A stored name is ignored while off the link. It is returned as stored, even if blank, unlike
    // in thisDevice().
    if (isEnrolled && storedName) {
        return *storedName;
    }
    return defaultName;
}

LinkedDevice thisDevice(const std::string& id, const std::optional<std::string>& storedName,
                        const std::string& defaultName, Date now) {
    // A stored "  Desk " becomes "Desk", while a stored "   " trims to nothing and falls back to
    // defaultName. That fallback is used untrimmed.
    std::string name = Unicode::trimmed(storedName.value_or(defaultName));
    if (name.empty()) {
        name = defaultName;
    }
    // Both dates are now, because this computer has no need to hear from itself through the sync
    // folder.
    return {id, std::move(name), AnchorRecord::Platform::mac, now, now, false};
}

std::vector<RosterRow> roster(const LinkedDevice& self, const std::vector<LinkedDevice>& others) {
    // The others are copied without a filter, so the caller must leave this computer out of them
    // or it would be listed twice.
    std::vector<RosterRow> rows{{self, true}};
    for (const LinkedDevice& device : others) {
        rows.push_back({device, false});
    }
    return rows;
}

std::string rosterFootnote(bool hasKey) {
    return hasKey ? "Any device can be taken off from any other, except while the anchor is down."
                  : "No iPhone is on the link yet, so this computer will not drop the anchor: "
                    "only an iPhone's tag could release it. Link your iPhone from its own "
                    "Devices screen.";
}

// The rows always come in the same order, and DevicesScreen relies on that when it matches them to
// its widgets by index.
std::vector<ChoiceRow> choiceRows(const LinkPreferences& preferences, const std::string& others,
                                  std::size_t otherCount) {
    // The verbs follow the count: one device gives "adds" and "it anchors", while two, and also
    // none, give "add" and "they anchor".
    const bool one = otherCount == 1;
    const std::string s = one ? "s" : "";
    const std::string anchors = one ? "it anchors" : "they anchor";
    return {
        {Preference::companionSite, "Block the website too",
         "When an app is also a site \u2014 a video app, example.com \u2014 add the site beside "
         "the app.",
         preferences.companionSite},
        {Preference::sendAdditions, "Send what I add",
         "Tell " + others +
             " the name of what you add here, or anchor here, so each can block or hold what it "
             "finds.",
         preferences.sendAdditions},
        {Preference::acceptAdditions, "Take what my other devices add",
         "Block here what " + others + " add" + s + " there, and hold what " + anchors +
             ": the app if this computer has it, and the site either way.",
         preferences.acceptAdditions},
    };
}

LinkPreferences picked(LinkPreferences drawn, Preference preference, LinkChoice choice) {
    // The other two preferences pass through as drawn. A preference added to the enum needs a case
    // here, or picking it would change nothing.
    switch (preference) {
        case Preference::companionSite: drawn.companionSite = choice; break;
        case Preference::sendAdditions: drawn.sendAdditions = choice; break;
        case Preference::acceptAdditions: drawn.acceptAdditions = choice; break;
    }
    return drawn;
}

JoinAction joinAction(bool cloudAvailable) {
    return cloudAvailable ? JoinAction::enroll : JoinAction::explainCloud;
}

std::string removeTitle(const std::optional<std::string>& name) {
    return "Take " + name.value_or("this device") + " off the link?";
}

std::string phoneLead(bool cloudAvailable, bool isEnrolled) {
    // A missing folder outranks enrollment, so even a computer on the link gets the folder message
    // here.
    if (!cloudAvailable) {
        return std::string(cloudMessage);
    }
    return isEnrolled
               ? "An iPhone's tag is the only thing that lifts an anchor, here or there. This "
                 "computer is on the link: a drop on any device here locks it, and what you add "
                 "can cross too."
               : "An iPhone's tag is the only thing that lifts an anchor, here or there. Link "
                 "this computer to your iPhone and a drop on either locks both; nothing crosses "
                 "until you do.";
}

std::string settingsLead(bool cloudAvailable, bool isEnrolled) {
    if (!cloudAvailable) {
        return std::string(cloudMessage);
    }
    return isEnrolled
               ? "This computer is on the link. Drop the anchor on any device here and every one "
                 "of them locks; only a tag scanned on an iPhone releases them, and what you add "
                 "can cross too."
               : "Kestrova on your iPhone can lock this computer with its anchor and release it "
                 "with its tag, and each can be told what the other adds, once both are on the "
                 "link. Nothing crosses until you link this one.";
}

}  // namespace kestrova::app::DevicesRows
