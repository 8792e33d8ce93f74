// The names and icons of 200 application targets asked for the first time, as the
// Rules list's tiles ask on the main thread at its first showing, with 200 installed
// applications' desktop entries on disk. Each run starts from a fresh AppInfo, as a
// start of the program does; the time is what the asking thread spends.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/catalogue/AppInfo.h"
#include "platform/linux/XdgAppCatalogue.h"

namespace {

namespace fs = std::filesystem;
using kestrova::XdgAppCatalogue;
using kestrova::app::AppInfo;

constexpr int kApplications = 200;

std::string idOf(int n) {
    return "org.example.App" + std::to_string(n);
}

// A folder of entries, removed when the program ends.
class Entries {
public:
    Entries() {
        std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder_ = pattern;
        for (int n = 0; n < kApplications; ++n) {
            std::ofstream(folder_ / (idOf(n) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=App " << n << "\nName[de]=Programm "
                << n << "\nComment=An application of the bench\nIcon=app" << n
                << "\nExec=/usr/bin/app" << n << " %U\nCategories=Utility;\n";
        }
    }
    ~Entries() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

void firstList(benchmark::State& run) {
    const Entries entries;
    XdgAppCatalogue catalogue({entries.folder()}, "en_US");
    for (auto _ : run) {
        AppInfo info(catalogue);
        for (int n = 0; n < kApplications; ++n)
            benchmark::DoNotOptimize(info.lookup(idOf(n)));
    }
}
BENCHMARK(firstList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
