/*
 * Reads and writes the whole persisted document. Text is parsed into a JsonDocument, then fromJson
 * hands each section to its own type; encode runs the same path backwards. The three sections are
 * required, so a text lacking one does not decode.
 */
#include "core/model/SharedState.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

SharedState SharedState::decode(std::string_view text) {
    JsonDocument document;
    return decode(text, document);
}

SharedState SharedState::decode(std::string_view text, JsonDocument& scratch) {
    JsonDocument::parse(text, scratch);
    return fromJson(JsonReader(scratch));
}

std::string SharedState::encode() const {
    return dumpJson(toJson());
}

SharedState SharedState::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    SharedState state;
    state.config = Config::fromJson(reader.required("config"));
    // Required even when the queue is empty, which is why toJson writes the list unconditionally.
    state.pending = JsonForms::readList<PendingChange>(reader.required("pending"));
    state.runtime = RuntimeState::fromJson(reader.required("runtime"));
    return state;
}

OrderedJson SharedState::toJson() const {
    JsonForms::ObjectWriter json(3);
    json.add("config", config.toJson());
    json.add("pending", JsonForms::writeList(pending));
    json.add("runtime", runtime.toJson());
    return json.done();
}

}  // namespace kestrova
