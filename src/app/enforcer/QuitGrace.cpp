#include "app/enforcer/QuitGrace.h"

namespace kestrova::app {

void QuitGrace::forget(const std::set<Process>& kept) {
    std::erase_if(deadlines_, [&](const auto& entry) { return !kept.contains(entry.first); });
    std::erase_if(forced_, [&](const Process& process) { return !kept.contains(process); });
}

QuitGrace::Step QuitGrace::step(const Process& process, std::optional<Date> launched, Date now) {
    if (auto found = deadlines_.find(process); found != deadlines_.end()) {
        if (now >= found->second)
            return Force{forced_.insert(process).second};
        return Wait{found->second};
    }
    const double age = launched ? now.secondsSince(*launched) : 0;
    const Date deadline = now.adding(age >= settledAge ? longGrace : shortGrace);
    deadlines_.emplace(process, deadline);
    return Ask{deadline};
}

}  // namespace kestrova::app
