#pragma once

#include <array>
#include <string>

namespace kestrova {

// What kind of thing the user is about to add.
enum class AddChoice { application, website };

namespace AddChoices {

inline constexpr std::array<AddChoice, 2> allCases{AddChoice::application, AddChoice::website};

// "Application" or "Website".
std::string title(AddChoice choice);
std::string symbol(AddChoice choice);

// The lines under the two titles, as each caller words them.
struct Captions {
    std::string application;
    std::string website;

    friend bool operator==(const Captions&, const Captions&) = default;
};
Captions rulesCaptions();
Captions anchorCaptions();

}  // namespace AddChoices

}  // namespace kestrova
