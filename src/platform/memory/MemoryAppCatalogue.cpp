#include "platform/memory/MemoryAppCatalogue.h"

#include <utility>

namespace kestrova {

std::optional<CatalogueEntry> MemoryAppCatalogue::application(std::string_view id) {
    ++lookups_;
    for (const auto* list : {&listed_, &unlisted_}) {
        for (const auto& entry : *list) {
            if (entry.id == id)
                return entry;
        }
    }
    return std::nullopt;
}

void MemoryAppCatalogue::setApplications(std::vector<CatalogueEntry> listed,
                                         std::vector<CatalogueEntry> unlisted) {
    listed_ = std::move(listed);
    unlisted_ = std::move(unlisted);
}

}  // namespace kestrova
