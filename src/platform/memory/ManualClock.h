#pragma once

#include <mutex>
#include <string>

#include "ports/SystemClock.h"

namespace kestrova {

// A clock the test sets by hand.
class ManualClock final : public SystemClock {
public:
    explicit ManualClock(Date now = Date{}, double uptime = 0, std::string zone = "UTC",
                         std::string locale = "en_US");

    Date now() const override;
    double uptime() const override;
    std::string timeZoneIdentifier() const override;
    std::string localeIdentifier() const override;

    void setNow(Date now);
    void setUptime(double uptime);
    void setTimeZoneIdentifier(std::string zone);
    void setLocaleIdentifier(std::string locale);
    // Time passing: moves the wall clock and the uptime together.
    void advance(double seconds);

private:
    mutable std::mutex mutex_;
    Date now_;
    double uptime_;
    std::string zone_;
    std::string locale_;
};

}  // namespace kestrova
