#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/Date.h"

namespace kestrova {

struct DefaultsValue;
using DefaultsDictionary = std::map<std::string, DefaultsValue, std::less<>>;

// One typed value of the store. A read for one type finds nothing when the
// stored value has another type.
struct DefaultsValue {
    using Storage = std::variant<Bytes, std::string, bool, std::int64_t, double, Date,
                                 std::vector<std::string>, DefaultsDictionary>;
    Storage value;

    DefaultsValue() = default;
    template <typename T>
        requires std::is_constructible_v<Storage, T&&>
    DefaultsValue(T&& v) : value(std::forward<T>(v)) {}

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;
};

// A typed key-value store shared by the application's processes (the
// application-group defaults suite). Every write is atomic.
class DefaultsStore {
public:
    using Change = std::function<std::optional<DefaultsValue>(std::optional<DefaultsValue>)>;

    virtual ~DefaultsStore() = default;

    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    // Returns whether the value was stored.
    virtual bool set(std::string_view key, const DefaultsValue& value) = 0;
    // Returns whether the key is gone (true when it was never there).
    virtual bool remove(std::string_view key) = 0;
    // Reads, changes and writes one key in one transaction, so concurrent writers
    // lose nothing; `change` returning nothing removes the key. Returns whether
    // the result was stored.
    virtual bool update(std::string_view key, const Change& change) = 0;
    // Differs from an earlier result whenever the stored content may have changed
    // since, by this object or by another process; a write through this object that
    // stored adds exactly one, another writer's commit moves it further. None when
    // the backend cannot tell: every read must then be taken as possibly new.
    virtual std::optional<std::int64_t> contentVersion() const { return std::nullopt; }

    std::optional<Bytes> data(std::string_view key) const { return typed<Bytes>(key); }
    std::optional<std::string> string(std::string_view key) const { return typed<std::string>(key); }
    std::optional<bool> boolean(std::string_view key) const { return typed<bool>(key); }
    std::optional<std::int64_t> integer(std::string_view key) const { return typed<std::int64_t>(key); }
    std::optional<double> number(std::string_view key) const { return typed<double>(key); }
    std::optional<Date> date(std::string_view key) const { return typed<Date>(key); }
    std::optional<std::vector<std::string>> stringList(std::string_view key) const {
        return typed<std::vector<std::string>>(key);
    }
    std::optional<DefaultsDictionary> dictionary(std::string_view key) const {
        return typed<DefaultsDictionary>(key);
    }

private:
    template <typename T>
    std::optional<T> typed(std::string_view key) const {
        auto stored = value(key);
        if (!stored) return std::nullopt;
        if (auto* found = std::get_if<T>(&stored->value)) return std::move(*found);
        return std::nullopt;
    }
};

}  // namespace kestrova
