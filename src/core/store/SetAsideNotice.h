#pragma once

#include <optional>
#include <string>

namespace kestrova {

class DefaultsStore;
struct SharedState;

// What the user is told when the saved rules could not be read: without it a lost store
// looks like a first start.
struct SetAsideNotice {
    std::string title;
    std::string body;

    // `database`: the file the store now uses; `unopened`: the file that should have
    // been used and could not be opened, if any. None when nothing was lost, or once the
    // user has rules again.
    static std::optional<SetAsideNotice> of(const DefaultsStore& defaults,
                                            const SharedState& state,
                                            const std::string& database,
                                            const std::optional<std::string>& unopened);

    friend bool operator==(const SetAsideNotice&, const SetAsideNotice&) = default;
};

}  // namespace kestrova
