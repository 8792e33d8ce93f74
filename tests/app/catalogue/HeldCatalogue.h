#pragma once

#include <atomic>
#include <future>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/memory/MemoryAppCatalogue.h"
#include "ports/AppCatalogue.h"

namespace kestrova::app::testing {

// The first read is held, what it found in hand, until the test lets it go.
class HeldCatalogue final : public AppCatalogue {
public:
    std::vector<CatalogueEntry> applications() override { return inner.applications(); }
    std::optional<CatalogueEntry> application(std::string_view id) override {
        return inner.application(id);
    }
    KnownApplications known() override {
        auto found = inner.known();
        if (!entered_.exchange(true)) {
            reading.set_value();
            released.get_future().wait();
        }
        return found;
    }

    MemoryAppCatalogue inner;
    std::promise<void> reading;
    std::promise<void> released;

private:
    std::atomic<bool> entered_ = false;
};

}  // namespace kestrova::app::testing
