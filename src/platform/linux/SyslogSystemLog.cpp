#include "platform/linux/SyslogSystemLog.h"

#include <syslog.h>

#include <utility>

namespace kestrova {

namespace {

int priority(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return LOG_DEBUG;
        case LogLevel::info:
            return LOG_INFO;
        case LogLevel::error:
            return LOG_ERR;
    }
    return LOG_INFO;
}

}  // namespace

SyslogSystemLog::SyslogSystemLog(std::string ident) : ident_(std::move(ident)) {
    openlog(ident_.c_str(), LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog() {
    closelog();
}

void SyslogSystemLog::write(LogLevel level, std::string_view message) {
    // The text is an argument, never the format: a '%' in it must stay text.
    const std::string text(message);
    syslog(priority(level), "%s", text.c_str());
}

}  // namespace kestrova
