#pragma once

#include <functional>

#include "core/model/WeekDraft.h"

namespace kestrova::app {

// The rule editor's windows as a week: a read builds the week afresh from the drafts,
// a write replaces the drafts. The week sheet and its day editor keep no copy.
struct WeekBinding {
    std::function<WeekDraft()> read;
    std::function<void(const WeekDraft&)> write;
};

}  // namespace kestrova::app
