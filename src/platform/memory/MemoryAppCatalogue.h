#pragma once

#include <vector>

#include "ports/AppCatalogue.h"

namespace kestrova {

// Installed applications the test lists: those menus offer and those they do not.
class MemoryAppCatalogue final : public AppCatalogue {
public:
    std::vector<CatalogueEntry> applications() override { return listed_; }
    std::optional<CatalogueEntry> application(std::string_view id) override;

    void setApplications(std::vector<CatalogueEntry> listed, std::vector<CatalogueEntry> unlisted = {});
    // How many times application(_:) was asked.
    int lookups() const { return lookups_; }

private:
    std::vector<CatalogueEntry> listed_;
    std::vector<CatalogueEntry> unlisted_;
    int lookups_ = 0;
};

}  // namespace kestrova
