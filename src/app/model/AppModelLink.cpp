// The device link and the additions that travel over it.

#include <algorithm>

#include "app/model/AppModel.h"
#include "core/link/SharedAdditions.h"
#include "core/model/ConfigLookup.h"
#include "core/model/UtilityText.h"

namespace kestrova::app {

namespace {

// Returned through linkRefusal, for both revoking a device and leaving the link.
constexpr std::string_view anchorDownSentence =
    "The anchor is down. Scan your tag to release it, and then any device can be taken off "
    "the link.";
// Shared by linkRefusal and enrollDevice, so every failed write to the sync folder reads the same
// to the user.
constexpr std::string_view notStoredSentence =
    "The sync folder did not take the change, so nothing changed. Try again.";

// Takes the list by value and returns the shortened copy, so the caller's list changes only when
// the result is set. idOf supplies the id for each element type, and an id that matches nothing
// returns the list as it was.
template <typename T>
std::vector<T> without(std::vector<T> list, const Uuid& id, auto idOf) {
    std::erase_if(list, [&](const T& item) { return idOf(item) == id; });
    return list;
}

std::vector<SharedAddition> withoutAddition(std::vector<SharedAddition> list, const Uuid& id) {
    return without(std::move(list), id, [](const SharedAddition& a) { return a.id; });
}

// A landing has no id of its own here: it is matched by the id of the addition it carries.
std::vector<SharedAdditions::Landing> withoutLanding(std::vector<SharedAdditions::Landing> list,
                                                     const Uuid& id) {
    return without(std::move(list), id,
                   [](const SharedAdditions::Landing& l) { return l.addition.id; });
}

}  // namespace

// Reads the state and time the model last took in, not the store. Revoking and leaving both pass
// this answer to DeviceLink, which decides on the refusal.
bool AppModel::anchorHoldsHere() const {
    return state_.config.anchor.holds(now_);
}

// Turns a refusal into the sentence to show. Anything other than a holding Anchor is treated as a
// failed write, and only that case is logged.
std::optional<std::string> AppModel::linkRefusal(std::optional<DeviceLink::LeaveRefusal> refusal) {
    if (refusal == DeviceLink::LeaveRefusal::anchorHolds) {
        return std::string(anchorDownSentence);
    }
    log("link: the sync folder did not store the change; nothing changed");
    return std::string(notStoredSentence);
}

// The order matters: the cloud is synchronized before availability and the remote Anchor are
// looked at, and link_ is refreshed last so that the logged headline reflects all of it.
void AppModel::checkLink() {
    ports_.cloud.synchronize();
    refreshCloudAvailability("check link");
    applyRemoteAnchor("check link");
    refreshLink();
    log("link check: " + link_.headline(calendar()) + " — " + link_.detail(now_, calendar()));
}

// An empty result means the device was revoked. On a refusal the link is not refreshed.
std::optional<std::string> AppModel::revokeDevice(const std::string& id) {
    if (const auto refusal = DeviceLink::revoke(ports_.link, id, anchorHoldsHere(), now_)) {
        return linkRefusal(refusal);
    }
    refreshLink();
    return std::nullopt;
}

std::optional<std::string> AppModel::leaveLink() {
    if (const auto refusal = DeviceLink::leave(ports_.link, anchorHoldsHere(), now_)) {
        return linkRefusal(refusal);
    }
    // Both lists are emptied only after leaving has succeeded, so a refused attempt keeps what was
    // waiting to be sent or accepted.
    setOutgoing({});
    setArrivals({});
    refreshLink();
    return std::nullopt;
}

std::optional<std::string> AppModel::chooseCloudFolder(const std::string& folder) {
    // A missing hook is treated like a folder that was turned down. Nothing below runs until the
    // move has succeeded.
    if (!hooks_.moveCloudFolder || !hooks_.moveCloudFolder(folder)) {
        log("sync folder: cannot use " + folder);
        return "Kestrova cannot keep its records in that folder. Choose a folder you can write "
               "to.";
    }
    log("sync folder: now " + folder);
    // A computer already on the link writes its record again so that the new folder holds it too.
    if (isEnrolled_ && !DeviceLink::enroll(ports_.link, linkName().value_or(""), now_)) {
        // Still on the link here; the record follows at the next join.
        log("link: could not write this device's record to the new folder");
    }
    // Runs whether or not the record was written, so the state shown is worked out against the new
    // folder.
    checkLink();
    return std::nullopt;
}

// Unchanged preferences stop at once, which spares a save and the link work that follows one.
void AppModel::setLinkPreferences(const LinkPreferences& preferences) {
    if (preferences == state_.config.link) {
        return;
    }
    const auto saved = ports_.store.update([&](SharedState& state) {
        state.config.link = preferences;
        return true;
    });
    if (!saved.stored) {
        log("link settings: not saved");
        return;
    }
    log("link settings: site " + preferences.companionSite.rawValue() + ", send " +
        preferences.sendAdditions.rawValue() + ", accept " +
        preferences.acceptAdditions.rawValue());
    // Takes the saved document back into the model first, so that settling the link and applying a
    // remote Anchor work from the new preferences.
    setState(ports_.store.load());
    settleLink("link settings");
    applyRemoteAnchor("link settings");
}

// Returns nothing once this computer has joined. The follow-up steps run only after the record was
// stored.
std::optional<std::string> AppModel::enrollDevice(const std::string& name) {
    if (!DeviceLink::enroll(ports_.link, name, now_)) {
        // Nothing is enrolled here until the cloud holds this computer's record. The screen
        // that asked says so, as it does for leaving: one alert, not a second one behind it.
        log("link: could not join; the sync folder did not store this device's record");
        return std::string(notStoredSentence);
    }
    // The name is read back from the suite, not taken from the argument, so the log shows what was
    // kept.
    log("link: joined as " + ports_.link.suite.string(LinkKeys::name).value_or(std::string("Mac")));
    refreshLink();
    applyRemoteAnchor("joined the link");
    settleLink("joined the link");
    return std::nullopt;
}

void AppModel::sendOutgoing(const SharedAddition& addition) {
    // The addition leaves the card only after a successful send, which makes a later retry
    // possible.
    if (!LinkFlow::send(ports_.link, addition, now_)) {
        return;  // still owed: it stays on the card, and the send has logged why
    }
    setOutgoing(withoutAddition(outgoing_, addition.id));
}

// Unlike a send, declining has no result to wait for, so the addition leaves the card straight
// away.
void AppModel::declineOutgoing(const SharedAddition& addition) {
    LinkFlow::decline(ports_.link, addition);
    setOutgoing(withoutAddition(outgoing_, addition.id));
}

// Lands the addition in the configuration first, then records it as landed and seen, takes it off
// the card and enforces. The returned sentence tells the user what came of it.
std::string AppModel::acceptArrival(const SharedAdditions::Landing& landing) {
    std::vector<Uuid> touched;
    const auto saved = ports_.store.update([&](SharedState& state) {
        // Keeps the ids that landing reports, from which the closing sentence is built once the
        // state has been saved.
        touched = SharedAdditions::land(landing, state.config, trustedReading(state).now);
        return true;
    });
    if (!saved.stored) {
        // Not seen, so it is offered again rather than lost.
        log("link: could not save " + landing.addition.title + "; it stays offered");
        return "Kestrova could not save this addition. Try again.";
    }
    LinkFlow::noteLanded(ports_.link, landing);
    SharedAdditions::markSeen(ports_.link.suite, landing.addition);
    log("link: took " + landing.addition.title + " from " + landing.addition.origin.substr(0, 8));
    setArrivals(withoutLanding(arrivals_, landing.addition.id));
    enforce("link arrival");

    std::vector<std::string> names;
    for (const Uuid& id : touched) {
        // An id with no target in the configuration is skipped, so the wording below follows the
        // names found and not the number of ids.
        if (const auto target = ConfigLookup::target(state_.config, id)) {
            names.push_back(target->displayName());
        }
    }
    // One name reads "is in Kestrova now", while two or more are joined into a list and read
    // "are".
    std::string sentence =
        names.empty()
            ? "Nothing new to block."
            : UtilityText::list(names) + (names.size() == 1 ? " is" : " are") + " in Kestrova now.";
    if (landing.joinsAnchor) {
        sentence += std::string(" ") + (names.size() == 1 ? "It is" : "They are") +
                    " on the Anchor's list here too.";
    }
    if (landing.rule) {
        sentence += " The rule came with it, and can be undone for 15 minutes.";
    }
    return sentence;
}

// Adds the id to the stored set of declined additions and marks the addition seen as well. The set
// is read, extended and written back whole, so earlier refusals are kept, and declining the same
// one twice adds nothing.
void AppModel::declineArrival(const SharedAdditions::Landing& landing) {
    std::set<std::string> declined = DeviceLink::declined(ports_.link.suite);
    declined.insert(landing.addition.id.text());
    DeviceLink::setDeclined(ports_.link.suite, declined);
    SharedAdditions::markSeen(ports_.link.suite, landing.addition);
    setArrivals(withoutLanding(arrivals_, landing.addition.id));
}

}  // namespace kestrova::app
