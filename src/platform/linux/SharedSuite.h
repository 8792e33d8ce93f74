#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/SqliteDefaultsStore.h"

namespace kestrova {

// Opens the shared suite a program's main() hands to SharedStore: the application
// group's database, with the process's own database (named after its identifier) as
// the older store to migrate from, and as the stand-in when the group's cannot be
// opened. Open it once per process, before other threads start.
class SharedSuite {
public:
    // Files "<applicationGroup>.sqlite" and "<bundleIdentifier>.sqlite" in `folder`.
    static SharedSuite open(const std::filesystem::path& folder,
                            const std::string& applicationGroup,
                            const std::string& bundleIdentifier);
    // The same in SqliteDefaultsStore::defaultFolder() with the build's application group.
    static SharedSuite open(const std::string& bundleIdentifier);

    // Whether the application group's own database opens now, asked afresh; the suite
    // falls back to the process's database when it does not.
    static bool groupOpens();

    DefaultsStore& defaults() const { return *defaults_; }
    // The file behind defaults(), for watching it change.
    const std::filesystem::path& path() const { return path_; }
    // Whether this open carried an older store into the suite.
    bool migrated() const { return migrated_; }
    // The application group's file when it could not be opened and defaults() is the
    // stand-in: the rules saved there are out of reach.
    const std::optional<std::filesystem::path>& unopened() const { return unopened_; }

private:
    std::unique_ptr<SqliteDefaultsStore> group_;
    std::unique_ptr<SqliteDefaultsStore> standard_;
    SqliteDefaultsStore* defaults_ = nullptr;
    std::filesystem::path path_;
    bool migrated_ = false;
    std::optional<std::filesystem::path> unopened_;
};

}  // namespace kestrova
