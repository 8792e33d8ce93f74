#pragma once

#include <QObject>

#include "app/filtercontrol/WebFilter.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryFilterLink.h"
#include "platform/memory/ScriptedFilterManager.h"

namespace kestrova {
class SharedStore;
}

namespace kestrova::app {

// A web filter over a scripted service, for the screens' previews and tests: it can be
// brought to any status the way the real service would bring it there.
class PreviewFilter : public QObject {
public:
    explicit PreviewFilter(const SharedStore& store, QObject* parent = nullptr);

    // Answers the service's questions until the filter shows `kind`. Start from a fresh
    // filter (not installed).
    void bringTo(WebFilterStatus::Kind kind);

    ScriptedFilterManager& manager() { return manager_; }
    MemoryFilterLink& link() { return link_; }
    ManualClock& clock() { return clock_; }
    WebFilter& filter() { return filter_; }

private:
    ManualClock clock_;
    ScriptedFilterManager manager_;
    MemoryFilterLink link_;
    WebFilter filter_;
};

}  // namespace kestrova::app
