/*
 * Stores each kind of change as an object with one member: the key names the case and the value is
 * an object holding that case's data. Reading finds the key's position in a list of names and
 * builds the matching alternative; writing visits the held alternative, which fills the payload
 * and gives the name. Names, positions and payload keys must agree in both directions, or stored
 * changes stop reading back.
 */
#include "core/model/PendingKind.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

namespace {

// Merges several lambdas into one visitor, so std::visit picks the handler by the held type. An
// alternative without a handler is a compile error, which flags each visit to extend when a case
// is added.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// `index` is the position in the name list of `fromJson`, so the case numbers follow that list: 2
// is setDelay and reads `hours`.
PendingKind readCase(std::size_t index, const JsonReader& payload) {
    switch (index) {
        case 0:
            return PendingKind::setRule(payload.required("targetID").uuid(),
                                        Rule::fromJson(payload.required("rule")));
        case 1:
            return PendingKind::removeTarget(payload.required("targetID").uuid());
        case 2:
            return PendingKind::setDelay(payload.required("hours").integer());
        case 3:
            return PendingKind::setUtility(payload.required("targetID").uuid(),
                                           Utility::fromJson(payload.required("level")));
        case 4:
            return PendingKind::unlink(payload.required("targetID").uuid(),
                                       TargetKind::fromJson(payload.required("kind")));
        // Only 5 arrives here, as `variantCase` returns positions in a list of six.
        default:
            return PendingKind::setAnchorSchedules(
                JsonForms::readList<AnchorSchedule>(payload.required("_0")));
    }
}

}  // namespace

// The lambdas spell out their return type because std::visit needs the same one from all of them;
// a bare Uuid and nullopt would differ.
std::optional<Uuid> PendingKind::targetID() const {
    return std::visit(
        Overloaded{
            [](const SetRule& c) -> std::optional<Uuid> { return c.targetID; },
            [](const RemoveTarget& c) -> std::optional<Uuid> { return c.targetID; },
            [](const SetDelay&) -> std::optional<Uuid> { return std::nullopt; },
            [](const SetUtility& c) -> std::optional<Uuid> { return c.targetID; },
            [](const Unlink& c) -> std::optional<Uuid> { return c.targetID; },
            [](const SetAnchorSchedules&) -> std::optional<Uuid> { return std::nullopt; },
        },
        value);
}

PendingKind PendingKind::fromJson(const JsonReader& reader) {
    const auto [index, payload] = JsonForms::variantCase(
        reader,
        {"setRule", "removeTarget", "setDelay", "setUtility", "unlink", "setAnchorSchedules"});
    JsonForms::expectObject(payload);
    return readCase(index, payload);
}

// A delay change of 24 hours becomes {"setDelay":{"hours":24}}.
OrderedJson PendingKind::toJson() const {
    // Two is the largest number of members a case adds.
    JsonForms::ObjectWriter payload(2);
    const char* name = std::visit(Overloaded{
                                      [&](const SetRule& c) {
                                          payload.add("targetID", JsonWrite::uuid(c.targetID));
                                          payload.add("rule", c.rule.toJson());
                                          return "setRule";
                                      },
                                      [&](const RemoveTarget& c) {
                                          payload.add("targetID", JsonWrite::uuid(c.targetID));
                                          return "removeTarget";
                                      },
                                      [&](const SetDelay& c) {
                                          payload.add("hours", c.hours);
                                          return "setDelay";
                                      },
                                      [&](const SetUtility& c) {
                                          payload.add("targetID", JsonWrite::uuid(c.targetID));
                                          payload.add("level", c.level.toJson());
                                          return "setUtility";
                                      },
                                      [&](const Unlink& c) {
                                          payload.add("targetID", JsonWrite::uuid(c.targetID));
                                          payload.add("kind", c.kind.toJson());
                                          return "unlink";
                                      },
                                      [&](const SetAnchorSchedules& c) {
                                          payload.add("_0", JsonForms::writeList(c.schedules));
                                          return "setAnchorSchedules";
                                      },
                                  },
                                  value);
    // One key only: `variantCase` refuses an object that names two cases.
    JsonForms::ObjectWriter json(1);
    json.add(name, payload.done());
    return json.done();
}

}  // namespace kestrova
