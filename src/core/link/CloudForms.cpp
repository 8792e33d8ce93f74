/*
 * Reads strict UTC dates, rejecting text without a trailing Z before parsing the date, and matches
 * device identifiers whatever the letter case of their UUIDs.
 */
#include "core/link/CloudForms.h"

#include "foundation/Uuid.h"

namespace kestrova::CloudForms {

Date readDate(const JsonReader& reader) {
    auto text = reader.string();
    if (!text.ends_with('Z'))
        reader.fail("expected a UTC date with whole seconds");
    return reader.date();
}

bool sameDevice(std::string_view a, std::string_view b) {
    auto first = Uuid::parse(a);
    auto second = Uuid::parse(b);
    if (first && second)
        return *first == *second;
    return a == b;
}

}  // namespace kestrova::CloudForms
