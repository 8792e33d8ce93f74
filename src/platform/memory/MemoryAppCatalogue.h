#pragma once

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ports/AppCatalogue.h"

namespace kestrova {

// Installed applications the test lists: those menus offer and those they do not.
class MemoryAppCatalogue final : public AppCatalogue {
public:
    std::vector<CatalogueEntry> applications() override;
    std::optional<CatalogueEntry> application(std::string_view id) override;
    KnownApplications known() override;

    void setApplications(std::vector<CatalogueEntry> listed, std::vector<CatalogueEntry> unlisted = {});
    // How many times application(_:) was asked.
    int lookups() const;
    // The threads applications() was asked on.
    std::set<std::thread::id> listingThreads() const;
    // How many times known() was asked, and on which threads.
    int reads() const;
    std::set<std::thread::id> readingThreads() const;

private:
    mutable std::mutex mutex_;
    std::vector<CatalogueEntry> listed_;
    std::vector<CatalogueEntry> unlisted_;
    int lookups_ = 0;
    std::set<std::thread::id> listingThreads_;
    int reads_ = 0;
    std::set<std::thread::id> readingThreads_;
};

}  // namespace kestrova
