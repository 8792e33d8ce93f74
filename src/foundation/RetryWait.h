#pragma once

#include <algorithm>
#include <optional>

namespace kestrova {

// The waits before trying again what others may keep busy: a short one after a first
// failure, twice as long after each further one, never past the longest; a success starts
// over. A service that is only busy is reached within moments, one that is gone is not
// asked every moment.
template <typename Wait>
class RetryWait {
public:
    RetryWait(Wait first, Wait longest) : first_(std::min(first, longest)), longest_(longest) {}

    // The wait after one more failure.
    Wait failed() {
        const Wait wait = next_.value_or(first_);
        next_ = std::min<Wait>(wait * 2, longest_);
        return wait;
    }
    // The next failure waits the shortest again.
    void succeeded() { next_.reset(); }

private:
    Wait first_;
    Wait longest_;
    std::optional<Wait> next_;
};

}  // namespace kestrova
