/*
 * Collects log lines in order under a mutex, so writing, reading and clearing may happen on
 * different threads.
 */
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {

void MemorySystemLog::write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back(Line{level, std::string(message)});
}

std::vector<MemorySystemLog::Line> MemorySystemLog::lines() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which later writes do not alter.
    return lines_;
}

void MemorySystemLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace kestrova
