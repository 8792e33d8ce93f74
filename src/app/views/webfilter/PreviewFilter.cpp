#include "app/views/webfilter/PreviewFilter.h"

#include "core/store/SharedStore.h"
#include "platform/linux/InstalledPaths.h"

namespace kestrova::app {

namespace {

using Kind = WebFilterStatus::Kind;
using Versions = std::vector<FilterServiceVersion>;

}  // namespace

PreviewFilter::PreviewFilter(const SharedStore& store, QObject* parent)
    : QObject(parent),
      clock_(Date::fromSeconds(1'797'254'059), 5000, "America/New_York", "en_US"),
      filter_(manager_, link_, store, clock_) {}

void PreviewFilter::bringTo(Kind kind) {
    switch (kind) {
        case Kind::notInstalled:
            return;
        case Kind::installing:
            filter_.install();
            return;
        case Kind::awaitingApproval:
            filter_.install();
            manager_.askApproval();
            return;
        case Kind::notInApplications:
            manager_.installedPlace = false;
            filter_.refresh();
            return;
        case Kind::disabledInSettings:
            filter_.refresh();
            manager_.answerProperties(Versions{{false, false, "1.0"}});
            return;
        case Kind::filterOff:
            filter_.refresh();
            manager_.answerProperties(Versions{{true, false, "1.0"}});
            manager_.answerLoad(FilterConfiguration{});
            return;
        case Kind::on:
            filter_.refresh();
            manager_.answerProperties(Versions{{true, false, "1.0"}});
            manager_.answerLoad(FilterConfiguration{true, true, InstalledPaths::daemon, true,
                                                    FilterRules::empty()});
            return;
        case Kind::failed:
            filter_.install();
            manager_.answerActivate(FilterError{
                FilterError::Kind::failed,
                "The filter service could not be installed: pkexec ended with status 127."});
            return;
        case Kind::filterDenied:
            // Refused after the password prompt had been up a while.
            filter_.install();
            manager_.answerActivate(FilterActivation::completed);
            clock_.advance(4);
            manager_.answerSwitchOn(
                FilterError{FilterError::Kind::refused, "Not authorized to start the service."});
            return;
    }
}

}  // namespace kestrova::app
