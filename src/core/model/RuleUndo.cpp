/*
 * Turns the kept rule and its moment into JSON and back. A missing "rule" key stands for a target
 * that had no rule, while "savedAt" is required.
 */
#include "core/model/RuleUndo.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

RuleUndo RuleUndo::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    RuleUndo undo;
    if (auto rule = reader.optional("rule")) {
        undo.rule = Rule::fromJson(*rule);
    }
    undo.savedAt = reader.required("savedAt").date();
    return undo;
}

OrderedJson RuleUndo::toJson() const {
    JsonForms::ObjectWriter json(2);
    if (rule) {
        json.add("rule", rule->toJson());
    }
    json.add("savedAt", JsonWrite::date(savedAt));
    return json.done();
}

}  // namespace kestrova
