#include "app/catalogue/AppInfo.h"

#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace kestrova::app {

struct AppInfo::Found {
    std::shared_ptr<const KnownApplications> known;
    std::map<std::string, Entry, std::less<>> byID;

    explicit Found(KnownApplications applications)
        : known(std::make_shared<const KnownApplications>(std::move(applications))) {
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

// Shared with the read on the pool, which holds it to its own end.
struct AppInfo::Reads {
    explicit Reads(AppCatalogue& read) : catalogue(read) {}

    AppCatalogue& catalogue;
    std::mutex mutex;
    std::condition_variable landed;
    std::shared_ptr<const Found> found;  // none until the first read is done
    bool reading = false;
    bool again = false;
};

AppInfo::AppInfo(AppCatalogue& catalogue) : reads_(std::make_shared<Reads>(catalogue)) {}

AppInfo::~AppInfo() {
    std::unique_lock lock(reads_->mutex);
    reads_->landed.wait(lock, [this] { return !reads_->reading; });
}

void AppInfo::refresh() {
    std::lock_guard lock(reads_->mutex);
    if (reads_->reading) {
        reads_->again = true;
        return;
    }
    reads_->reading = true;
    read();
}

// Called with `reading` set; the catalogue is not touched once it is cleared, nor this
// object, which waits for it to clear before it goes.
void AppInfo::read() {
    QThreadPool::globalInstance()->start([reads = reads_, self = this] {
        for (;;) {
            auto found = std::make_shared<const Found>(reads->catalogue.known());
            std::lock_guard lock(reads->mutex);
            reads->found = std::move(found);
            const bool again = std::exchange(reads->again, false);
            QMetaObject::invokeMethod(self, &AppInfo::landed, Qt::QueuedConnection);
            reads->reading = again;
            reads->landed.notify_all();
            if (!again)
                return;
        }
    });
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
