/*
 * Stores a tier as its bare number. fail() has to leave fromJson by throwing, since `level` is
 * dereferenced right after it.
 */
#include "core/model/Utility.h"

#include "foundation/Json.h"

namespace kestrova {

Utility Utility::fromJson(const JsonReader& reader) {
    auto level = fromRawValue(reader.integer());
    if (!level) {
        reader.fail("expected a tier from 0 to 3");
    }
    return *level;
}

OrderedJson Utility::toJson() const {
    return rawValue();
}

}  // namespace kestrova
