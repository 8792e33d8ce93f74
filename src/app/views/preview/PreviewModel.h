#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/AppCatalog.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/EnforcerControl.h"
#include "app/filtercontrol/WebFilterStatus.h"
#include "app/model/AppModel.h"
#include "app/watchdog/Watchdog.h"
#include "foundation/Calendar.h"
#include "core/link/LinkContext.h"
#include "core/model/SharedState.h"
#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryAppCatalogue.h"
#include "platform/memory/MemoryCloud.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemoryFileSource.h"
#include "platform/memory/MemoryLoginItems.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova::app {

// The application model on memory backends with a sample state: what the screen
// previews and their picture tests draw from. Nothing is enforced; the clock stands
// at 10:00 on Monday 14 December 2026 in New York unless moved.
class PreviewModel {
public:
    static constexpr const char* zone = "America/New_York";

    // A fresh installation when `onboarded` is false.
    explicit PreviewModel(bool onboarded = true);
    // Starts from this state instead of the sample; `adjust` may change the model's
    // hooks (a real web filter for a benchmark) over the preview's own store and clock.
    using HooksAdjustment = std::function<void(AppModelHooks&, SharedStore&, ManualClock&)>;
    // `name`, when given, names each installed application from its sample name, as a
    // desktop entry's Name= would.
    using Naming = std::function<std::string(const std::string&)>;
    PreviewModel(const SharedState& state, bool onboarded, const HooksAdjustment& adjust = {},
                 const Naming& name = {});
    ~PreviewModel();
    PreviewModel(const PreviewModel&) = delete;
    PreviewModel& operator=(const PreviewModel&) = delete;

    // Twelve targets across the home's groups: open now, later today, tomorrow,
    // always blocked, one waiting for a schedule, two websites, the Anchor holding
    // two of them since 9:05, and one loosening waiting in Pending.
    static SharedState sample();
    // The sample with its Anchor holding the same two, not dropped.
    static SharedState sampleAnchorUp();
    // A local wall-clock moment in the preview's zone.
    static Date local(int month, int day, int hour, int minute);

    // Puts this computer on the link beside a phone that can release the Anchor, and
    // tells the model.
    void linkPhone();

    AppModel& model() { return *model_; }
    ManualClock& clock() { return clock_; }
    SharedStore& store() { return store_; }
    MemoryDefaultsStore& defaults() { return defaults_; }
    MemoryCloud& cloud() { return cloud_; }
    MemoryNotificationCenter& notifications() { return notifications_; }
    MemoryLoginItems& loginItems() { return loginItems_; }
    MemoryAppCatalogue& catalogue() { return catalogue_; }
    MemoryWorkspace& workspace() { return workspace_; }
    MemoryFileSource& files() { return files_; }
    WebFilterStatus& filterStatus() { return filterStatus_; }
    const Calendar& calendar() const { return calendar_; }

private:
    // Counts nothing and quits nothing: a reconcile only tells the model the state moved.
    class QuietEnforcer final : public EnforcerControl {
    public:
        void start() override {}
        Decision reconcile(std::optional<Date>, const std::string&) override;
        void setOnChange(ChangeHandler handler) override { onChange_ = std::move(handler); }
        void setOnDayRollover(DayRolloverHandler handler) override {
            onDayRollover_ = std::move(handler);
        }

    private:
        ChangeHandler onChange_;
        DayRolloverHandler onDayRollover_;
    };

    Calendar calendar_;
    ManualClock clock_;
    MemoryDefaultsStore defaults_;
    MemorySystemLog systemLog_;
    SharedStore store_;
    MemoryCloud cloud_;
    std::unique_ptr<CloudKeyValueStore> cloudDevice_;
    MemoryNotificationCenter notifications_;
    MemoryLoginItems loginItems_;
    Watchdog watchdog_;
    LinkContext link_;
    QuietEnforcer enforcer_;
    MemoryAppCatalogue catalogue_;
    MemoryWorkspace workspace_;
    AppCatalog catalog_;
    AppInfo appInfo_;
    MemoryFileSource files_;
    WebFilterStatus filterStatus_;
    std::unique_ptr<AppModel> model_;
};

}  // namespace kestrova::app
