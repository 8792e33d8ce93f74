#pragma once

#include <string>
#include <vector>

namespace kestrova::WordList {

// "A", "A and B", "A, B and C"; empty for none.
inline std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " and " : ", ";
        }
        text += items[i];
    }
    return text;
}

}  // namespace kestrova::WordList
