#pragma once

#include <memory>
#include <string>

#include "filter/Options.h"

namespace kestrova {

// The running daemon: the queue, the firewall rules, the message link and the stored rules
// around one FilterDaemon, until SIGTERM or SIGINT. Packets are judged on the calling
// thread; the message link and the stored rules have a thread of their own.
class FilterService {
public:
    explicit FilterService(Options options);
    ~FilterService();

    // The exit status: 0 after a clean stop, 1 when starting failed (`error` says why).
    int run(std::string& error);

private:
    struct Parts;
    Options options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrova
