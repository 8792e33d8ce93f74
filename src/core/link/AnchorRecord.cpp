/*
 * Converts the anchor record to and from JSON, and its two enums to and from their names. Two
 * tables hold the names, and an enumerator's number is its position in its table, so writing
 * indexes the table and reading casts the found position back. Decoding checks for an object
 * first, then reads the members; optional dates stay unset when absent, and encoding leaves unset
 * ones out in turn.
 */
#include "core/link/AnchorRecord.h"

#include "foundation/Json.h"
#include "core/link/CloudForms.h"
#include "core/model/JsonForms.h"

namespace kestrova {
namespace {

// Same order as Platform: phone is 0, pad 1, mac 2. Reordering one side alone would change what
// stored records mean.
constexpr std::array<std::string_view, 3> platformNames{"phone", "pad", "mac"};
// Must follow the order of Origin in the same way.
constexpr std::array<std::string_view, 3> originNames{"drop", "tagScan", "lift"};

template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<std::string_view, N>& names, std::string_view raw) {
    // For example "pad" matches at i = 1 and becomes Platform::pad; a name that is not in the
    // table gives nothing.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == raw)
            return Enum(i);
    return std::nullopt;
}

}  // namespace

std::string AnchorRecord::rawValue(Platform platform) {
    return std::string(platformNames[static_cast<std::size_t>(platform)]);
}

std::string AnchorRecord::rawValue(Origin origin) {
    return std::string(originNames[static_cast<std::size_t>(origin)]);
}

std::optional<AnchorRecord::Platform> AnchorRecord::platformFromRawValue(std::string_view raw) {
    return fromName<Platform>(platformNames, raw);
}

std::optional<AnchorRecord::Origin> AnchorRecord::originFromRawValue(std::string_view raw) {
    return fromName<Origin>(originNames, raw);
}

AnchorRecord::Platform AnchorRecord::readPlatform(const JsonReader& reader) {
    // The names go in table order because the result is cast straight to the enum.
    return Platform(reader.rawText({platformNames[0], platformNames[1], platformNames[2]}));
}

AnchorRecord AnchorRecord::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    AnchorRecord record;
    record.sequence = reader.required("sequence").integer();
    record.isAnchored = reader.required("isAnchored").boolean();
    if (auto at = reader.optional("anchoredAt"))
        record.anchoredAt = CloudForms::readDate(*at);
    if (auto until = reader.optional("until"))
        record.until = CloudForms::readDate(*until);
    record.writer = reader.required("writer").string();
    record.platform = readPlatform(reader.required("platform"));
    record.origin =
        Origin(reader.required("origin").rawText({originNames[0], originNames[1], originNames[2]}));
    record.writtenAt = CloudForms::readDate(reader.required("writtenAt"));
    return record;
}

OrderedJson AnchorRecord::toJson() const {
    JsonForms::ObjectWriter json(8);
    json.add("sequence", sequence);
    json.add("isAnchored", isAnchored);
    if (anchoredAt)
        json.add("anchoredAt", JsonWrite::date(*anchoredAt));
    if (until)
        json.add("until", JsonWrite::date(*until));
    json.add("writer", writer);
    json.add("platform", rawValue(platform));
    json.add("origin", rawValue(origin));
    json.add("writtenAt", JsonWrite::date(writtenAt));
    return json.done();
}

}  // namespace kestrova
