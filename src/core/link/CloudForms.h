#pragma once

#include <string>
#include <string_view>

#include "foundation/Json.h"

namespace kestrova::CloudForms {

// A date of a cloud record: "2026-12-14T13:14:19Z" exactly; an offset or a
// fraction of a second makes the record unreadable.
Date readDate(const JsonReader& reader);

// Whether two device identifiers name the same device: identifiers that read as
// UUIDs compare as UUIDs (so a peer writing lower case is the same device);
// anything else compares as text.
bool sameDevice(std::string_view a, std::string_view b);

}  // namespace kestrova::CloudForms
