#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/JsonDocument.h"
#include "core/model/SharedState.h"
#include "core/store/SharedStore.h"

namespace kestrova {

// Loads the state document for a caller that loads it every second: the decoded
// document is handed out again while the suite's content version says nothing was
// written since, by this process or another. A suite that cannot tell is read and
// decoded every time.
class StateCache {
public:
    explicit StateCache(const SharedStore& store) : store_(store) {}

    // What SharedStore::load() gives now; the document stays valid as long as the
    // caller holds it, whatever later loads find.
    std::shared_ptr<const SharedState> load();

    // Carries out a write of this process to another key of the suite (neither the
    // state document nor the learned names). When nothing else was written meanwhile
    // the cached document stays valid; otherwise the next load decodes again.
    // Returns what `write` returned.
    bool writeBeside(const std::function<bool()>& write);

    // Saves the document as SharedStore::save does and says whether it was stored.
    // When the save was the only write since the cached load, the next load hands out
    // what was stored without reading it back.
    bool save(const SharedState& state);

    // The next load decodes, whatever the version says.
    void forget() { state_.reset(); }

    // How many loads decoded the document; for tests and measurements.
    std::int64_t decodes() const { return decodes_; }

private:
    const SharedStore& store_;
    std::optional<std::int64_t> version_;
    std::shared_ptr<const SharedState> state_;
    JsonDocument scratch_;  // the parse's storage, kept so a decode allocates no more of it
    std::int64_t decodes_ = 0;
};

}  // namespace kestrova
