#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/link/AnchorCloud.h"
#include "core/link/LinkContext.h"
#include "core/link/SharedAddition.h"
#include "platform/memory/MemoryDefaultsStore.h"

namespace kestrova::test {

inline Date at(const char* text) {
    return *Iso8601::parse(text);
}

// One device: its own suite and log, on a given cloud store.
struct LinkDevice {
    explicit LinkDevice(std::unique_ptr<CloudKeyValueStore> store, std::string id = {})
        : cloud(std::move(store)) {
        if (!id.empty())
            suite.set(LinkKeys::deviceID, id);
    }
    MemoryDefaultsStore suite;
    std::unique_ptr<CloudKeyValueStore> cloud;
    std::vector<std::string> logs;
    LinkContext link{suite, *cloud, [this](std::string_view line) { logs.emplace_back(line); }};
};

// The titles of additions, in their order.
inline std::vector<std::string> titles(const std::vector<SharedAddition>& additions) {
    std::vector<std::string> found;
    for (const auto& addition : additions)
        found.push_back(addition.title);
    return found;
}

}  // namespace kestrova::test
