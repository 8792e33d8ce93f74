#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/SharedState.h"
#include "core/model/ZoneMark.h"
#include "ports/DefaultsStore.h"
#include "ports/SystemClock.h"
#include "ports/SystemLog.h"

namespace kestrova {

class JsonDocument;

// The one door to the shared suite: the state document, the learned names and the
// diagnostic log. Holds no state of its own, so `log` may be called from any thread.
class SharedStore {
public:
    static constexpr std::string_view stateKey = "kestrova.state.v1";
    // The first document that did not decode, kept so a later save cannot destroy it.
    static constexpr std::string_view unreadableStateKey = "kestrova.state.v1.unreadable";
    static constexpr std::string_view namesKey = "kestrova.names.v1";
    static constexpr std::string_view migratedKey = "kestrova.mac.migrated";

    struct SaveResult {
        SharedState state;    // stamped, whether stored or not
        bool stored = false;  // false: the suite still holds the previous document
    };

    // `bundleIdentifier`: this process's identifier (none when it has none), which
    // names its tag in the log.
    SharedStore(DefaultsStore& defaults, const SystemClock& clock, SystemLog& systemLog,
                std::optional<std::string> bundleIdentifier);

    // The application's and the widget's identifiers, formed from the bundle prefix.
    static std::string applicationIdentifier();
    static std::string widgetIdentifier();

    DefaultsStore& defaults() const { return defaults_; }

    // The stored document with the learned names laid over, or the new state.
    SharedState load() const;
    // The same, parsing in `scratch`'s storage, which a caller that loads every second
    // keeps from load to load.
    SharedState load(JsonDocument& scratch) const;
    // Stamps the clock and zone marks, stores the document and returns it stamped.
    SharedState save(const SharedState& state) const { return saveReporting(state).state; }
    // The same, saying whether the document was stored.
    SaveResult saveReporting(const SharedState& state) const;

    struct UpdateResult {
        SharedState state;    // after the change; stamped when it was saved
        bool saved = false;   // the change asked for a save
        bool stored = false;  // and the suite took it
    };
    // Loads, changes and saves the document as one transaction of the suite, so no
    // other writer's save can land between the load and the save and be lost.
    // `change` returns whether to save; it runs inside the transaction, so it must
    // not use the store (its log lines wait until it returns).
    UpdateResult update(const std::function<bool(SharedState&)>& change) const;
    // One line to the diagnostic log and the message to the system log. Never fails.
    void log(std::string_view message) const;
    // Each message as log() says it, the lines added in one write of the log.
    void log(const std::vector<std::string>& messages) const;
    // Target identifier text to name; empty when absent or malformed.
    std::map<std::string, std::string> learnedNames() const;

    const std::string& processTag() const { return tag_; }

private:
    void keepUnreadable(const Bytes& data) const;
    // Stamps the marks as a save does; the zone's log line, when the zone moved.
    std::optional<std::string> stamp(SharedState& state) const;
    std::optional<std::string> zoneNote(const std::optional<ZoneMark>& from, const ZoneMark& to,
                                        double hold, const std::string& current) const;
    void applyNames(SharedState& state, const std::map<std::string, std::string>& names) const;

    DefaultsStore& defaults_;
    const SystemClock& clock_;
    SystemLog& systemLog_;
    std::string tag_;
};

}  // namespace kestrova
