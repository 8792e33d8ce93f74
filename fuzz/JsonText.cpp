#include <cstdlib>
#include <string_view>

#include "foundation/Json.h"
#include "foundation/JsonDocument.h"

// Every stored document and cloud record is read by our own parser: it must accept exactly
// what nlohmann accepts, read the same values, and name a path for every value it holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrova;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Json reference = Json::parse(text.begin(), text.end(), nullptr, false);
    std::optional<JsonDocument> document;
    try {
        document = JsonDocument::parse(text);
    } catch (const DecodingError&) {
    }
    if (document.has_value() == reference.is_discarded()) {
        std::abort();
    }
    if (!document) {
        return 0;
    }
    if (document->toJson().dump() != reference.dump()) {
        std::abort();
    }
    const JsonReader root(*document);
    if (root.isObject()) {
        for (const auto& [key, member] : root.object()) {
            // A null member reads as absent, so only members with a value have a path to match.
            if (!root.has(key)) {
                continue;
            }
            if (member.path().empty() || root.required(key).path() != member.path()) {
                std::abort();
            }
        }
    }
    return 0;
}
