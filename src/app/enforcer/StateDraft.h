#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "core/model/SharedState.h"

namespace kestrova::app {

// A pass's state document: read where it was loaded, copied only on the first change,
// so a pass that changes nothing copies nothing.
class StateDraft {
public:
    explicit StateDraft(std::shared_ptr<const SharedState> loaded) : loaded_(std::move(loaded)) {}

    const SharedState& operator*() const { return edited_ ? *edited_ : *loaded_; }
    const SharedState* operator->() const { return &**this; }

    SharedState& edit() {
        if (!edited_)
            edited_.emplace(*loaded_);
        return *edited_;
    }

    // Whether the document differs from the one loaded.
    bool changed() const { return edited_ && *edited_ != *loaded_; }

private:
    std::shared_ptr<const SharedState> loaded_;
    std::optional<SharedState> edited_;
};

}  // namespace kestrova::app
