/*
 * Supplies the wording of a three-way link choice; the segments copy the choice type's own case
 * list, so their order is the order of that list.
 */
#include "core/kit/LinkChoiceCopy.h"

namespace kestrova::LinkChoiceCopy {

std::vector<LinkChoice> segments() {
    return {LinkChoice::allCases.begin(), LinkChoice::allCases.end()};
}

std::string title(LinkChoice choice) {
    switch (choice.value()) {
        case LinkChoice::always:
            return "Always";
        case LinkChoice::ask:
            return "Ask";
        case LinkChoice::never:
            return "Never";
    }
    // A value outside the three cases reads as Ask.
    return "Ask";
}

std::string stepNumber(std::size_t position) {
    return std::to_string(position + 1);
}

}  // namespace kestrova::LinkChoiceCopy
