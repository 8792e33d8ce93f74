/*
 * Answers lookups from the last completed catalogue read, so they do not wait for a read in
 * progress. Each read runs on a separate thread, builds a new Found and swaps it in under the
 * mutex of Reads, which that thread and AppInfo share. The first lookup starts a read and gets
 * nothing until it is done. Calls to refresh() during a read fold into one repeat.
 */
#include "app/catalogue/AppInfo.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrova::app {

struct AppInfo::Found {
    std::shared_ptr<const KnownApplications> known;
    std::map<std::string, Entry, std::less<>> byID;

    explicit Found(KnownApplications applications)
        : known(std::make_shared<const KnownApplications>(std::move(applications))) {
        // Listed entries go in first and emplace() leaves an existing key alone, so they win over
        // unlisted ones with the same id.
        for (const auto* list : {&known->listed, &known->unlisted}) {
            for (const CatalogueEntry& application : *list) {
                Entry entry{application.name, std::nullopt, application.unseen};
                if (!application.icon.empty())
                    entry.icon = application.icon;
                byID.emplace(application.id, std::move(entry));
            }
        }
    }
};

// Shared with the read, which holds it to its own end.
struct AppInfo::Reads {
    Reads(AppCatalogue& read, std::shared_ptr<AppCatalogue> shared, AppInfo* asker)
        : catalogue(read), owned(std::move(shared)), owner(asker) {}

    AppCatalogue& catalogue;
    const std::shared_ptr<AppCatalogue> owned;  // none when borrowed
    AppInfo* owner;                             // none once it has gone
    std::mutex mutex;
    std::condition_variable landed;
    std::shared_ptr<const Found> found;  // none until the first read is done
    bool reading = false;
    bool again = false;
};

AppInfo::AppInfo(std::shared_ptr<AppCatalogue> catalogue)
    : reads_(std::make_shared<Reads>(*catalogue, catalogue, this)) {}

AppInfo::AppInfo(AppCatalogue& catalogue) : reads_(std::make_shared<Reads>(catalogue, nullptr, this)) {}

AppInfo::~AppInfo() {
    std::unique_lock lock(reads_->mutex);
    reads_->owner = nullptr;
    // A borrowed catalogue may go once this returns, so the thread must be done with it. An owned
    // one lives on through the thread's hold on Reads.
    if (!reads_->owned)
        reads_->landed.wait(lock, [this] { return !reads_->reading; });
}

void AppInfo::refresh() {
    std::lock_guard lock(reads_->mutex);
    if (reads_->reading) {
        // The running read may already be past whatever changed, so it has to go round once more.
        reads_->again = true;
        return;
    }
    reads_->reading = true;
    read();
}

// Called with `reading` set. Not on the shared pool, which the program waits for as it
// quits. A borrowed catalogue is not touched once `reading` is cleared, and this object
// only while it has not gone.
void AppInfo::read() {
    std::thread([reads = reads_] {
        for (;;) {
            // Read without the mutex, so lookups meanwhile get the previous result.
            auto found = std::make_shared<const Found>(reads->catalogue.known());
            std::lock_guard lock(reads->mutex);
            reads->found = std::move(found);
            const bool again = std::exchange(reads->again, false);
            // Posted while the mutex is held: the destructor needs it to clear `owner`, so the
            // object cannot go between the test and the call.
            if (reads->owner)
                QMetaObject::invokeMethod(reads->owner, &AppInfo::landed, Qt::QueuedConnection);
            // Stays set through a repeat, so settle() returns only after the last read.
            reads->reading = again && reads->owner;
            reads->landed.notify_all();
            if (!reads->reading)
                return;
        }
    }).detach();
}

std::shared_ptr<const AppInfo::Found> AppInfo::found() {
    std::lock_guard lock(reads_->mutex);
    if (!reads_->found && !reads_->reading) {
        reads_->reading = true;
        read();
    }
    return reads_->found;
}

bool AppInfo::ready() {
    return found() != nullptr;
}

std::optional<AppInfo::Entry> AppInfo::lookup(const std::string& bundleID) {
    const auto found = this->found();
    if (!found)
        return std::nullopt;
    if (auto entry = found->byID.find(bundleID); entry != found->byID.end())
        return entry->second;
    return std::nullopt;
}

std::shared_ptr<const KnownApplications> AppInfo::known() {
    const auto found = this->found();
    return found ? found->known : nullptr;
}

void AppInfo::settle() {
    std::unique_lock lock(reads_->mutex);
    reads_->landed.wait(lock, [this] { return !reads_->reading; });
}

}  // namespace kestrova::app
