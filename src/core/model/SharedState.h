#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Config.h"
#include "core/model/PendingChange.h"
#include "core/model/RuntimeState.h"

namespace kestrova {

class JsonDocument;
class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The one persisted document: the configuration, the queue of pending loosening
// changes and the runtime bookkeeping. Default-constructed, it is the new state.
struct SharedState {
    Config config;
    std::vector<PendingChange> pending;  // in queue order
    RuntimeState runtime;

    // The stored text. decode throws DecodingError when the document does not read
    // whole; encode throws EncodingError when it cannot be written.
    static SharedState decode(std::string_view text);
    // The same, parsing in `scratch`'s storage (see JsonDocument::parse).
    static SharedState decode(std::string_view text, JsonDocument& scratch);
    std::string encode() const;

    static SharedState fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const SharedState&, const SharedState&) = default;
};

}  // namespace kestrova
