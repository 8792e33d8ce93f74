#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Uuid.h"
#include "core/link/SharedAddition.h"
#include "core/link/SharedAdditionLanding.h"

namespace kestrova {

// The questions put to the user about additions travelling between linked devices:
// arrivals waiting to be taken here, and this device's own additions waiting to be
// sent.
namespace LinkTraffic {

inline constexpr const char* dismissTitle = "Not this time";
// Names that come from other devices are cut to this many characters in a sentence.
inline constexpr std::size_t longestName = 60;

struct Nudge {
    enum class Source { arrival, outgoing };

    Source source = Source::arrival;
    std::size_t index = 0;  // in the arrivals or in the outgoing additions
    Uuid id;                // the addition's
    std::string symbol;
    std::string text;
    std::string primaryTitle;

    friend bool operator==(const Nudge&, const Nudge&) = default;
};

// The question for one of this device's additions; `others` names the other devices.
std::string offer(const SharedAddition& addition, const std::string& others);

// One nudge per arrival, in order, then one per outgoing addition, in order; none
// when both lists are empty. `nameOf` turns a device identifier into its name.
std::vector<Nudge> nudges(const std::vector<SharedAddition>& outgoing,
                          const std::vector<SharedAdditions::Landing>& arrivals,
                          const std::string& others,
                          const std::function<std::string(const std::string&)>& nameOf);

// A name from another device as a sentence shows it: at most `longestName`
// characters, a longer one cut with "…".
std::string shownName(std::string_view name);

}  // namespace LinkTraffic

}  // namespace kestrova
