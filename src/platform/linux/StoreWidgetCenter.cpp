#include "platform/linux/StoreWidgetCenter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace kestrova {

namespace {

// Commits of a database in WAL mode write its -wal file; checkpoints and a last
// connection closing write the database itself.
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;

}  // namespace

StoreWidgetCenter::StoreWidgetCenter(DefaultsStore& defaults, std::filesystem::path database)
    : defaults_(defaults) {
    if (!database.empty()) {
        file_ = database.filename().string();
        log_ = file_ + "-wal";
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const auto folder = database.has_parent_path() ? database.parent_path()
                                                       : std::filesystem::path(".");
        if (watch_ >= 0 && ::inotify_add_watch(watch_, folder.c_str(), watchedEvents) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    seen_ = storedCount();
}

StoreWidgetCenter::~StoreWidgetCenter() {
    if (watch_ >= 0)
        ::close(watch_);
}

void StoreWidgetCenter::reloadAllTimelines() {
    defaults_.update(reloadsKey, [](std::optional<DefaultsValue> stored) {
        const auto* count = stored ? std::get_if<std::int64_t>(&stored->value) : nullptr;
        return std::optional<DefaultsValue>(
            std::int64_t(count && *count < INT64_MAX ? *count + 1 : 1));
    });
}

bool StoreWidgetCenter::takeReload() {
    const bool touched = watch_ < 0 || drainWatch();
    if (!touched && !unsettled_) {
        return false;
    }
    const std::int64_t count = storedCount();
    // A reader can see the log's write a moment before the commit it carries is
    // published, and no event follows that: a touch that found nothing new is looked
    // at once more on the next call.
    unsettled_ = touched && count == seen_;
    if (count == seen_) {
        return false;
    }
    seen_ = count;
    return true;
}

bool StoreWidgetCenter::drainWatch() {
    bool touched = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t length = ::read(watch_, buffer.data(), buffer.size());
        if (length <= 0) {
            return touched;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const std::string_view name(buffer.data() + at + sizeof event,
                                        ::strnlen(buffer.data() + at + sizeof event, event.len));
            touched = touched || event.len == 0 || name == file_ || name == log_;
            at += ssize_t(sizeof event + event.len);
        }
    }
}

std::int64_t StoreWidgetCenter::storedCount() const {
    return defaults_.integer(reloadsKey).value_or(0);
}

}  // namespace kestrova
