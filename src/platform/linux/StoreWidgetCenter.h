#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ports/DefaultsStore.h"
#include "ports/WidgetCenter.h"

namespace kestrova {

// Reload requests through the shared store's database: the application counts them
// under one key, and the widget watches the database's files with inotify, reading
// the count only when they were written to. Other writes to the store wake the widget
// for one read of that key and no more.
class StoreWidgetCenter final : public WidgetCenter {
public:
    static constexpr std::string_view reloadsKey = "kestrova.widget.reloads";

    // `database`: the store's SQLite file, watched on the widget's side; empty on the
    // application's, which only asks.
    explicit StoreWidgetCenter(DefaultsStore& defaults, std::filesystem::path database = {});
    ~StoreWidgetCenter() override;
    StoreWidgetCenter(const StoreWidgetCenter&) = delete;
    StoreWidgetCenter& operator=(const StoreWidgetCenter&) = delete;

    void reloadAllTimelines() override;
    int reloadDescriptor() const override { return watch_; }
    bool takeReload() override;

private:
    // Whether the drained events touched the database or its log.
    bool drainWatch();
    std::int64_t storedCount() const;

    DefaultsStore& defaults_;
    std::string file_;
    std::string log_;
    int watch_ = -1;
    std::int64_t seen_ = 0;
    bool unsettled_ = false;  // touched, but the count had not moved yet
};

}  // namespace kestrova
