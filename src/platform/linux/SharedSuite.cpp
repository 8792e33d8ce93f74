/*
 * Picks the settings database a process works with: the application group's if it opens, otherwise
 * the process's own. Only with the group's open is an existing older file migrated into it.
 */
#include "platform/linux/SharedSuite.h"

#include "core/BuildSettings.h"
#include "core/store/SuiteMigration.h"

namespace kestrova {

SharedSuite SharedSuite::open(const std::filesystem::path& folder,
                              const std::string& applicationGroup,
                              const std::string& bundleIdentifier) {
    SharedSuite suite;
    const auto standardPath = folder / (bundleIdentifier + ".sqlite");
    suite.path_ = folder / (applicationGroup + ".sqlite");
    suite.group_ = std::make_unique<SqliteDefaultsStore>(suite.path_);
    if (!suite.group_->isOpen()) {
        suite.unopened_ = suite.path_;
        suite.standard_ = std::make_unique<SqliteDefaultsStore>(standardPath);
        // The raw pointer targets the heap object the unique_ptr owns, so it stays valid when the
        // suite is moved.
        suite.defaults_ = suite.standard_.get();
        suite.path_ = standardPath;
        return suite;
    }
    suite.defaults_ = suite.group_.get();
    // Only an older installation has the process's own file; don't create one to look.
    std::error_code error;
    // A failed check counts as no file, which skips the migration.
    if (std::filesystem::exists(standardPath, error)) {
        suite.standard_ = std::make_unique<SqliteDefaultsStore>(standardPath);
        suite.migrated_ = SuiteMigration::run(*suite.group_, *suite.standard_);
    }
    return suite;
}

SharedSuite SharedSuite::open(const std::string& bundleIdentifier) {
    return open(SqliteDefaultsStore::defaultFolder(),
                std::string(BuildSettings::applicationGroup()), bundleIdentifier);
}

bool SharedSuite::groupOpens() {
    // A temporary connection, closed on return; opening creates the folder and file if they are
    // absent.
    const SqliteDefaultsStore group(SqliteDefaultsStore::defaultFolder() /
                                    (std::string(BuildSettings::applicationGroup()) + ".sqlite"));
    return group.isOpen();
}

}  // namespace kestrova
