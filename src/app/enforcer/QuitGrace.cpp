/*
 * Keeps a deadline for each process asked to quit and remembers which were forced. A process moves
 * from Ask through Wait to Force as step() is called with later times, and encode() and decode()
 * carry that bookkeeping through JSON.
 */
#include "app/enforcer/QuitGrace.h"

#include <nlohmann/json.hpp>

namespace kestrova::app {

void QuitGrace::forget(const std::set<Process>& kept) {
    std::erase_if(deadlines_, [&](const auto& entry) { return !kept.contains(entry.first); });
    std::erase_if(forced_, [&](const Process& process) { return !kept.contains(process); });
}

double QuitGrace::graceFor(std::optional<Date> launched, Date now) {
    // An unknown launch counts as age 0 and gets the short grace. An age of 59 s gives 2 s, one of
    // 60 s gives 45 s.
    const double age = launched ? now.secondsSince(*launched) : 0;
    return age >= settledAge ? longGrace : shortGrace;
}

QuitGrace::Step QuitGrace::step(const Process& process, std::optional<Date> launched, Date now) {
    if (auto found = deadlines_.find(process); found != deadlines_.end()) {
        // With a deadline at 100, a pass at 99 waits and one at 100 forces. The deadline stays
        // recorded, so later passes force again with `first` false.
        if (now >= found->second)
            return Force{force(process)};
        return Wait{found->second};
    }
    return Ask{ask({process}, launched, now)};
}

std::optional<Date> QuitGrace::deadline(const std::vector<Process>& processes) const {
    std::optional<Date> earliest;
    for (const Process& process : processes) {
        if (auto found = deadlines_.find(process); found != deadlines_.end()) {
            if (!earliest || found->second < *earliest)
                earliest = found->second;
        }
    }
    return earliest;
}

Date QuitGrace::ask(const std::vector<Process>& processes, std::optional<Date> launched, Date now) {
    const Date deadline = now.adding(graceFor(launched, now));
    // Asking again replaces an earlier deadline, unlike join(), which keeps the one a process
    // already has.
    for (const Process& process : processes)
        deadlines_.insert_or_assign(process, deadline);
    return deadline;
}

void QuitGrace::join(const Process& process, Date deadline) {
    deadlines_.emplace(process, deadline);
}

bool QuitGrace::force(const Process& process) {
    return forced_.insert(process).second;
}

QuitGrace QuitGrace::decode(const Bytes& data) {
    QuitGrace grace;
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    const auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return grace;
    for (const auto& entry : json) {
        // One malformed entry drops those already read too, so the result is never a partial
        // bookkeeping.
        if (!entry.is_object())
            return QuitGrace{};
        const auto pid = entry.find("pid");
        const auto deadline = entry.find("deadline");
        if (pid == entry.end() || !pid->is_number_integer() || deadline == entry.end() ||
            !deadline->is_number())
            return QuitGrace{};
        Process process{pid->get<ProcessId>(), std::nullopt};
        if (const auto started = entry.find("started"); started != entry.end() && started->is_number())
            process.started = started->get<double>();
        grace.deadlines_.insert_or_assign(process, Date::fromSeconds(deadline->get<double>()));
        if (entry.value("forced", false))
            grace.forced_.insert(process);
    }
    return grace;
}

Bytes QuitGrace::encode() const {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [process, deadline] : deadlines_) {
        nlohmann::json entry{{"pid", process.pid}, {"deadline", deadline.secondsSince1970}};
        if (process.started)
            entry["started"] = *process.started;
        // The flag is part of the deadline's entry, so a force is written only for a process that
        // has a deadline.
        if (forced_.contains(process))
            entry["forced"] = true;
        entries.push_back(std::move(entry));
    }
    const std::string text = entries.dump();
    return Bytes(text.begin(), text.end());
}

}  // namespace kestrova::app
