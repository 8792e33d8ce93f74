#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/model/LinkChoice.h"

namespace kestrova {

// The words of a link preference's three-way control.
namespace LinkChoiceCopy {

// The segments, left to right.
std::vector<LinkChoice> segments();
// "Always", "Ask" or "Never".
std::string title(LinkChoice choice);
// A step's number as its badge shows it: its position counted from 1.
std::string stepNumber(std::size_t position);

}  // namespace LinkChoiceCopy

}  // namespace kestrova
