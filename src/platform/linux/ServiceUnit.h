#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace kestrova {

// The service manager's unit a process runs in, read from its control group: "kestrova.service"
// for the copy the watchdog's unit started. "" when it names none.
std::string unitOfCgroup(std::string_view cgroup);
std::string unitOfProcess(pid_t process);

}  // namespace kestrova
