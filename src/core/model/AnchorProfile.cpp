/*
 * Answers whether the Anchor holds at a given moment, words what it holds, and converts the
 * profile to and from JSON. Reading starts from a default profile and overwrites the fields whose
 * keys are present, falling back to older keys where a current one is absent. Writing uses the
 * current keys, so a profile read from the older form is stored in the new one the next time it is
 * saved.
 */
#include "core/model/AnchorProfile.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

namespace {

// Indexed by Scope::Value, so the order must match the enumerators. These are also the stored
// spellings, and renaming one would make saved profiles unreadable under it.
constexpr std::string_view scopeNames[] = {"chosen", "everythingExcept"};

std::vector<PairedTag> readTags(const JsonReader& profile) {
    // A "tags" key wins even when its list is empty. Of a longer list the first three are kept.
    if (auto tags = profile.optional("tags")) {
        auto list = JsonForms::readList<PairedTag>(*tags);
        if (list.size() > AnchorProfile::maximumTags) {
            list.resize(AnchorProfile::maximumTags);
        }
        return list;
    }
    // The older form held a single tag without a name, so it gets one here.
    if (auto tagID = profile.optional("tagID")) {
        return {PairedTag{tagID->bytes(), "Tag 1"}};
    }
    return {};
}

}  // namespace

std::optional<AnchorProfile::Scope> AnchorProfile::Scope::fromRawValue(std::string_view raw) {
    for (Value value : allCases) {
        if (raw == scopeNames[value]) {
            return Scope(value);
        }
    }
    return std::nullopt;
}

std::string AnchorProfile::Scope::rawValue() const {
    return std::string(scopeNames[value_]);
}

bool AnchorProfile::holds(Date at) const {
    // isAnchored can still be true after the end has passed, so the flag alone does not tell
    // whether the Anchor holds.
    return isAnchored && (!until || *until > at);
}

std::string AnchorProfile::heldDescription() const {
    const std::string count = std::to_string(kinds.size());
    if (scope == Scope::chosen) {
        return count + (kinds.size() == 1 ? " item" : " items");
    }
    return kinds.empty() ? "Everything" : "Everything except " + count;
}

AnchorProfile AnchorProfile::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    AnchorProfile profile;
    if (auto scope = reader.optional("scope")) {
        // The result of rawText is cast straight to Value, which is why the names are passed in
        // enumerator order.
        profile.scope = Scope(Scope::Value(scope->rawText({scopeNames[0], scopeNames[1]})));
    }
    if (auto kinds = reader.optional("kinds")) {
        profile.kinds = JsonForms::readList<TargetKind>(*kinds);
    }
    // The older key is consulted when the current one is absent, so a current false is not
    // overridden by an older true.
    if (auto anchored = reader.optional("isAnchored")) {
        profile.isAnchored = anchored->boolean();
    } else if (auto bricked = reader.optional("isBricked")) {
        profile.isAnchored = bricked->boolean();
    }
    if (auto anchoredAt = reader.optional("anchoredAt")) {
        profile.anchoredAt = anchoredAt->date();
    } else if (auto brickedAt = reader.optional("brickedAt")) {
        profile.anchoredAt = brickedAt->date();
    }
    if (auto until = reader.optional("until")) {
        profile.until = until->date();
    }
    if (auto schedules = reader.optional("schedules")) {
        profile.schedules = JsonForms::readList<AnchorSchedule>(*schedules);
    }
    if (auto sequence = reader.optional("sequence")) {
        profile.sequence = sequence->integer();
    }
    profile.tags = readTags(reader);
    return profile;
}

OrderedJson AnchorProfile::toJson() const {
    // Eight is the number of keys when both dates are set. An unset date is left out, and fromJson
    // then leaves it unset too.
    JsonForms::ObjectWriter json(8);
    json.add("scope", scope.rawValue());
    json.add("kinds", JsonForms::writeList(kinds));
    json.add("isAnchored", isAnchored);
    if (anchoredAt) {
        json.add("anchoredAt", JsonWrite::date(*anchoredAt));
    }
    if (until) {
        json.add("until", JsonWrite::date(*until));
    }
    json.add("schedules", JsonForms::writeList(schedules));
    json.add("sequence", sequence);
    json.add("tags", JsonForms::writeList(tags));
    return json.done();
}

}  // namespace kestrova
