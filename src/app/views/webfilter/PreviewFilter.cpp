/*
 * Drives a real WebFilter through its states by playing the service's part. Each path first makes
 * the filter ask, through install or refresh, and then hands the scripted manager the answers in
 * the order the filter needs them.
 */
#include "app/views/webfilter/PreviewFilter.h"

#include "core/store/SharedStore.h"
#include "platform/linux/InstalledPaths.h"

namespace kestrova::app {

namespace {

using StatusKind = WebFilterStatus::Kind;
using Versions = std::vector<FilterServiceVersion>;

}  // namespace

PreviewFilter::PreviewFilter(const SharedStore& store, QObject* parent)
    : QObject(parent),
      clock_(Date::fromSeconds(1'797'254'059), 5000, "America/New_York", "en_US"),
      filter_(manager_, link_, store, clock_) {}

void PreviewFilter::bringTo(StatusKind kind) {
    switch (kind) {
        case StatusKind::notInstalled:
            return;
        case StatusKind::installing:
            filter_.install();
            return;
        case StatusKind::awaitingApproval:
            filter_.install();
            manager_.askApproval();
            return;
        case StatusKind::notInApplications:
            manager_.installedPlace = false;
            filter_.refresh();
            return;
        case StatusKind::disabledInSettings:
            filter_.refresh();
            // Only the first flag differs from the filterOff case below, where it is true and a
            // load answer has to follow.
            manager_.answerProperties(Versions{{false, false, "1.0"}});
            return;
        case StatusKind::filterOff:
            filter_.refresh();
            manager_.answerProperties(Versions{{true, false, "1.0"}});
            // A default configuration ends as off; the filled one in the next case ends as on.
            manager_.answerLoad(FilterConfiguration{});
            return;
        case StatusKind::on:
            filter_.refresh();
            manager_.answerProperties(Versions{{true, false, "1.0"}});
            manager_.answerLoad(FilterConfiguration{true, true, InstalledPaths::daemon, true,
                                                    FilterRules::empty()});
            return;
        case StatusKind::unavailable:
            filter_.refresh();
            manager_.answerProperties(
                FilterError{FilterError::Kind::noServiceManager, "There is no system bus to ask."});
            return;
        case StatusKind::failed:
            filter_.install();
            manager_.answerActivate(FilterError{
                FilterError::Kind::failed,
                "The filter service could not be installed: pkexec ended with status 127."});
            return;
        case StatusKind::filterDenied:
            // Refused after the password prompt had been up a while.
            filter_.install();
            manager_.answerActivate(FilterActivation::completed);
            // The clock moves between the two answers, so the refusal comes later than the
            // completed activation.
            clock_.advance(4);
            manager_.answerSwitchOn(
                FilterError{FilterError::Kind::refused, "Not authorized to start the service."});
            return;
    }
}

}  // namespace kestrova::app
