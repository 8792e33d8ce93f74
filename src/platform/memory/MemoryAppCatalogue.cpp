/*
 * Serves a catalogue from two lists in memory and records how it was used: which threads called
 * applications() and known(), and how often known() and application() ran. One mutex guards the
 * lists and the records, and every getter returns a copy.
 */
#include "platform/memory/MemoryAppCatalogue.h"

#include <utility>

namespace kestrova {

std::vector<CatalogueEntry> MemoryAppCatalogue::applications() {
    std::lock_guard lock(mutex_);
    // A set, so repeated calls from one thread leave a single id.
    listingThreads_.insert(std::this_thread::get_id());
    return listed_;
}

std::set<std::thread::id> MemoryAppCatalogue::listingThreads() const {
    std::lock_guard lock(mutex_);
    return listingThreads_;
}

int MemoryAppCatalogue::lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

std::optional<CatalogueEntry> MemoryAppCatalogue::application(std::string_view id) {
    std::lock_guard lock(mutex_);
    // Counted before the search, so a lookup that finds nothing counts too.
    ++lookups_;
    // The listed entries are searched first and win if an id is in both lists.
    for (const auto* list : {&listed_, &unlisted_}) {
        for (const auto& entry : *list) {
            if (entry.id == id)
                return entry;
        }
    }
    return std::nullopt;
}

KnownApplications MemoryAppCatalogue::known() {
    std::lock_guard lock(mutex_);
    ++reads_;
    readingThreads_.insert(std::this_thread::get_id());
    return KnownApplications{listed_, unlisted_};
}

int MemoryAppCatalogue::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

std::set<std::thread::id> MemoryAppCatalogue::readingThreads() const {
    std::lock_guard lock(mutex_);
    return readingThreads_;
}

void MemoryAppCatalogue::setApplications(std::vector<CatalogueEntry> listed,
                                         std::vector<CatalogueEntry> unlisted) {
    // Both lists are replaced under one lock, so known() cannot pair a new list with an old one.
    // The counters and thread ids are kept.
    std::lock_guard lock(mutex_);
    listed_ = std::move(listed);
    unlisted_ = std::move(unlisted);
}

}  // namespace kestrova
