// Logs "<thread>-<n>" for n = 0 ... count-1 from two threads through the shared
// store, as the given process identifier. Exits 0 when every line was stored.
//   kestrova_store_logger <database> <bundle identifier> <count>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    kestrova::SqliteDefaultsStore defaults(argv[1]);
    if (!defaults.isOpen())
        return 1;
    kestrova::LinuxSystemClock clock;
    kestrova::MemorySystemLog systemLog;
    const kestrova::SharedStore store(defaults, clock, systemLog, std::string(argv[2]));
    const int count = std::atoi(argv[3]);
    auto append = [&](const std::string& name) {
        for (int n = 0; n < count; ++n)
            store.log(name + "-" + std::to_string(n));
    };
    std::thread first(append, "t0");
    std::thread second(append, "t1");
    first.join();
    second.join();
    return 0;
}
