/*
 * Derives a target's names, hosts and coverage, and maps the target to JSON and back. kinds() is
 * the common list that hosts() and coversApp() walk, so a kind in `also` weighs the same as the
 * main one there. In JSON, unset optionals are left out and read back as unset.
 */
#include "core/model/Target.h"

#include <algorithm>

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

// The main kind comes first, so the result has at least one entry. An absent `also` and an empty
// one give the same list.
std::vector<TargetKind> Target::kinds() const {
    std::vector<TargetKind> all{kind};
    if (also) {
        all.insert(all.end(), also->begin(), also->end());
    }
    return all;
}

std::string Target::displayName() const {
    if (!nickname.empty()) {
        return nickname;
    }
    // An empty system name is passed over too, so the identifier or host shows instead of a blank.
    if (systemName && !systemName->empty()) {
        return *systemName;
    }
    return kind.text();
}

std::vector<std::string> Target::hosts() const {
    std::vector<std::string> result;
    for (const TargetKind& each : kinds()) {
        if (each.isHost()) {
            result.push_back(each.text());
        }
    }
    return result;
}

bool Target::coversApp() const {
    const auto all = kinds();
    // One application among the kinds is enough, so a website with an application in `also` is
    // counted as well.
    return std::any_of(all.begin(), all.end(), [](const auto& k) { return k.isMacApp(); });
}

Target Target::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    Target target;
    target.id = reader.required("id").uuid();
    target.kind = TargetKind::fromJson(reader.required("kind"));
    if (auto also = reader.optional("also")) {
        target.also = JsonForms::readList<TargetKind>(*also);
    }
    target.nickname = reader.required("nickname").string();
    if (auto rule = reader.optional("rule")) {
        target.rule = Rule::fromJson(*rule);
    }
    target.addedAt = reader.required("addedAt").date();
    if (auto name = reader.optional("systemName")) {
        target.systemName = name->string();
    }
    if (auto undo = reader.optional("undo")) {
        target.undo = RuleUndo::fromJson(*undo);
    }
    if (auto level = reader.optional("utilityLevel")) {
        target.utilityLevel = Utility::fromJson(*level);
    }
    return target;
}

OrderedJson Target::toJson() const {
    JsonForms::ObjectWriter json(9);
    json.add("id", JsonWrite::uuid(id));
    json.add("kind", kind.toJson());
    // Written even when the list is empty, because equality tells an empty list from an absent
    // one.
    if (also) {
        json.add("also", JsonForms::writeList(*also));
    }
    json.add("nickname", nickname);
    if (rule) {
        json.add("rule", rule->toJson());
    }
    json.add("addedAt", JsonWrite::date(addedAt));
    if (systemName) {
        json.add("systemName", *systemName);
    }
    if (undo) {
        json.add("undo", undo->toJson());
    }
    if (utilityLevel) {
        json.add("utilityLevel", utilityLevel->toJson());
    }
    return json.done();
}

}  // namespace kestrova
