// Appends "<tag>-<n>" for n = 0 ... count-1 to the string list under a key,
// one update() each. Exits 0 when every update was stored.
//   kestrova_defaults_appender <database> <key> <tag> <count>
#include <cstdlib>
#include <string>

#include "platform/linux/SqliteDefaultsStore.h"

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    kestrova::SqliteDefaultsStore store(argv[1]);
    const std::string key = argv[2];
    const std::string tag = argv[3];
    const int count = std::atoi(argv[4]);
    for (int n = 0; n < count; ++n) {
        const bool stored = store.update(key, [&](std::optional<kestrova::DefaultsValue> current) {
            std::vector<std::string> list;
            if (current) {
                if (auto* found = std::get_if<std::vector<std::string>>(&current->value)) {
                    list = std::move(*found);
                }
            }
            list.push_back(tag + "-" + std::to_string(n));
            return std::optional<kestrova::DefaultsValue>(std::move(list));
        });
        if (!stored)
            return 1;
    }
    return 0;
}
