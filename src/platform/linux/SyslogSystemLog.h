#pragma once

#include <string>

#include "ports/SystemLog.h"

namespace kestrova {

// Writes to syslog(3). openlog() is process-wide: keep one per process.
class SyslogSystemLog final : public SystemLog {
public:
    explicit SyslogSystemLog(std::string ident = "kestrova");
    ~SyslogSystemLog() override;
    SyslogSystemLog(const SyslogSystemLog&) = delete;
    SyslogSystemLog& operator=(const SyslogSystemLog&) = delete;

    void write(LogLevel level, std::string_view message) override;

private:
    // openlog() keeps the pointer, not a copy.
    std::string ident_;
};

}  // namespace kestrova
