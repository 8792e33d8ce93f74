#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/Base64.h"

namespace kestrova {

// One value of the cloud store: data or a plain value.
struct CloudValue {
    using Storage = std::variant<Bytes, std::string, bool, std::int64_t, double>;
    Storage value;

    CloudValue() = default;
    template <typename T>
    requires std::is_constructible_v<Storage, T&&> CloudValue(T&& v)
        : value(std::forward<T>(v)) {}  // NOLINT: implicit by design
    friend bool operator==(const CloudValue&, const CloudValue&) = default;
};

// Why the store reports values changed by someone else. The numbers are the
// ones peers and callers compare with.
enum class CloudChangeReason : std::int64_t {
    serverChange = 0,
    initialSync = 1,
    quotaViolation = 2,
    accountChange = 3,
};

// One external-change event: the reason when the store gave one, and the keys.
struct CloudChange {
    std::optional<std::int64_t> reason;
    std::vector<std::string> keys;
    friend bool operator==(const CloudChange&, const CloudChange&) = default;
};

// The user's cloud key-value store, shared between the user's devices and the
// companion phone application.
class CloudKeyValueStore {
public:
    virtual ~CloudKeyValueStore() = default;

    virtual std::optional<CloudValue> value(std::string_view key) const = 0;
    // Each returns whether the store now holds what was asked.
    virtual bool set(std::string_view key, const CloudValue& value) = 0;
    virtual bool remove(std::string_view key) = 0;
    // Every key now in the store, in any order.
    virtual std::vector<std::string> allKeys() const = 0;
    // Asks the store to exchange with the cloud now; returns whether it could.
    virtual bool synchronize() = 0;
    // Whether the store can be reached (a signed-in account, a usable folder).
    virtual bool isAvailable() const = 0;
    // External changes seen since the last call, oldest first. The owner polls;
    // the store runs no thread of its own.
    virtual std::vector<CloudChange> takeChanges() = 0;

    std::optional<Bytes> data(std::string_view key) const { return typed<Bytes>(key); }
    std::optional<std::string> string(std::string_view key) const {
        return typed<std::string>(key);
    }
    std::optional<bool> boolean(std::string_view key) const { return typed<bool>(key); }
    std::optional<std::int64_t> integer(std::string_view key) const {
        return typed<std::int64_t>(key);
    }
    std::optional<double> number(std::string_view key) const { return typed<double>(key); }

    // Plain, case-sensitive prefix test; ascending order.
    std::vector<std::string> keys(std::string_view prefix) const {
        std::vector<std::string> found;
        for (auto& key : allKeys())
            if (key.starts_with(prefix))
                found.push_back(std::move(key));
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    template <typename T>
    std::optional<T> typed(std::string_view key) const {
        auto stored = value(key);
        if (!stored)
            return std::nullopt;
        if (auto* found = std::get_if<T>(&stored->value))
            return std::move(*found);
        return std::nullopt;
    }
};

}  // namespace kestrova
