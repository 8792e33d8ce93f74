/*
 * Supplies sample values for defaults stores and the check that a stored value keeps its type. A
 * suite writes the cases from typedCases() to its store and passes each to
 * expectReadsOnlyAsOwnType(), which reads the key back untyped and then through every typed
 * reader. The readers are matched to a value by its variant index, so their order is part of the
 * contract.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ports/DefaultsStore.h"

namespace kestrova::test {

using StringList = std::vector<std::string>;

// One value of every type and edge, each under its own key, shared by the store suites.
struct TypedCase {
    std::string name;
    std::string key;
    DefaultsValue value;
};

inline std::vector<TypedCase> typedCases() {
    const double infinity = std::numeric_limits<double>::infinity();
    DefaultsDictionary inner{{"flag", false}, {"list", StringList{"x"}}};
    // Nests one dictionary in another and includes an empty name, so a store has to keep types at
    // both levels and not only at the top.
    DefaultsDictionary everything{
        {"data", Bytes{0, 0xff}},
        {"string", std::string("text")},
        {"bool", true},
        {"integer", std::int64_t{-7}},
        {"double", -infinity},
        {"date", Date::fromSeconds(1765718059.5)},
        {"list", StringList{"a", ""}},
        {"dictionary", inner},
        {"", std::string("empty name")},
    };
    // The edges are chosen to show loss: 0x27 is a single quote inside bytes, 4.9e-324 is the
    // smallest double above zero, and the date has a quarter second that whole seconds would drop.
    // Empty values must come back as present and empty, not as missing.
    return {
        {"bytes", "kestrova.bytes", Bytes{0, 1, 0x27, 0xff}},
        {"empty bytes", "kestrova.emptyBytes", Bytes{}},
        {"string", "kestrova.string", std::string("Grüße, 'quoted' %s; DROP TABLE defaults")},
        {"empty string", "kestrova.emptyString", std::string()},
        {"true", "kestrova.true", true},
        {"false", "kestrova.false", false},
        {"zero", "kestrova.zero", std::int64_t{0}},
        {"lowest integer", "kestrova.lowest", std::numeric_limits<std::int64_t>::min()},
        {"highest integer", "kestrova.highest", std::numeric_limits<std::int64_t>::max()},
        {"double", "kestrova.double", 0.1},
        {"infinite double", "kestrova.infinite", -infinity},
        {"tiny double", "kestrova.tiny", 4.9e-324},
        {"date", "kestrova.date", Date::fromSeconds(1765718059.25)},
        {"empty list", "kestrova.emptyList", StringList{}},
        {"list", "kestrova.list", StringList{"one", "", "zwölf", "\"quoted\""}},
        {"empty dictionary", "kestrova.emptyDictionary", DefaultsDictionary{}},
        {"dictionary of every type", "kestrova.dictionary", everything},
        {"empty key", "", std::string("under the empty key")},
        {"key that looks like SQL", "k'); DROP TABLE defaults; --", std::int64_t{1}},
    };
}

template <typename T>
inline std::optional<DefaultsValue> wrapped(std::optional<T> value) {
    // Tests whether there is a value, not what it is: a stored false or 0 stays present, and only
    // an empty optional becomes nullopt.
    if (!value)
        return std::nullopt;
    return DefaultsValue(std::move(*value));
}

// One reader per alternative of DefaultsValue, in the same order.
using Reader = std::function<std::optional<DefaultsValue>(const DefaultsStore&, std::string_view)>;
inline const std::vector<Reader>& typedReaders() {
    // The position is the variant index, from 0 for data to 7 for dictionary. A new alternative in
    // DefaultsValue needs its reader at the same place here, or the check below compares the wrong
    // pairs.
    static const std::vector<Reader> readers = {
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.data(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.string(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.boolean(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.integer(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.number(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.date(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.stringList(k)); },
        [](const DefaultsStore& s, std::string_view k) { return wrapped(s.dictionary(k)); },
    };
    return readers;
}

// Only the reader of the stored type finds the value.
inline void expectReadsOnlyAsOwnType(const DefaultsStore& store, const TypedCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store.value(c.key), c.value);
    const auto& readers = typedReaders();
    for (std::size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE("reader " + std::to_string(i));
        // For a stored integer 0 the index is 3, so reader 3 must return it and the other seven
        // nothing; the boolean reader may not turn it into false.
        if (i == c.value.value.index()) {
            EXPECT_EQ(readers[i](store, c.key), c.value);
        } else {
            EXPECT_EQ(readers[i](store, c.key), std::nullopt);
        }
    }
}

}  // namespace kestrova::test
