/*
 * Decides at launch whether the filter service should be activated once more. presence() folds the
 * shown status and the unanswered flag into one state, and reason() weighs that state against this
 * build's identity and the installed and attempted ones. Neither stores anything: the caller
 * records the attempt, and that record ends the repeats in the branches that compare it.
 */
#include "app/filtercontrol/LaunchRepair.h"

namespace kestrova::app::LaunchRepair {

namespace {

const char* const otherCopy =
    "this copy of Kestrova is not the one that installed the filter, so the system is holding the "
    "copy the old bundle staged; installing this build's";

}  // namespace

Presence presence(const WebFilterStatus& status, bool queryWentUnanswered) {
    using Kind = WebFilterStatus::Kind;
    switch (status.kind) {
        case Kind::notInApplications:
            return Presence::outsideApplications;
        case Kind::unavailable:
            return Presence::unavailable;
        case Kind::notInstalled:
            return Presence::absent;
        case Kind::installing:
            return Presence::installing;
        case Kind::awaitingApproval:
            return Presence::awaitingApproval;
        case Kind::disabledInSettings:
            return Presence::switchedOff;
        case Kind::on:
            return Presence::running;
        case Kind::filterOff:
            return Presence::filterOff;
        case Kind::failed:
            return queryWentUnanswered ? Presence::unanswered : Presence::refusedUnasked;
        case Kind::filterDenied:
            return status.prompted ? Presence::refusedAsked : Presence::refusedUnasked;
    }
    return Presence::absent;
}

std::optional<std::string> reason(const Inputs& in) {
    if (!in.wanted) {
        return std::nullopt;
    }
    switch (in.presence) {
        case Presence::outsideApplications:
        case Presence::unavailable:
        case Presence::installing:
        case Presence::awaitingApproval:
        case Presence::switchedOff:
        case Presence::refusedAsked:
            return std::nullopt;
        case Presence::absent:
            // Both identities must be known to blame another copy. With "B" here and "A" installed
            // the text is otherCopy; with nothing recorded it is the plain one below. An absent
            // service is installed again either way, whatever was attempted before.
            if (in.identity && in.installed && *in.identity != *in.installed) {
                return otherCopy;
            }
            return "asked for but not installed; installing again";
        case Presence::running:
        case Presence::filterOff:
            // An empty optional differs from a known identity, so a missing installed record
            // counts as another copy. Build "B" over installed "A" acts once; after "B" is stored
            // as attempted, it stays quiet.
            if (in.identity && in.identity != in.installed && in.identity != in.attempted) {
                return otherCopy;
            }
            return std::nullopt;
        case Presence::unanswered:
            // One try for each identity. Two empty optionals are equal, so an unknown identity
            // with no recorded attempt does nothing.
            if (in.attempted != in.identity) {
                return "systemd did not answer about the service, which is what a replaced "
                       "bundle leaves behind; submitting a fresh activation, which is what "
                       "clears it";
            }
            return std::nullopt;
        case Presence::refusedUnasked:
            if (in.attempted != in.identity) {
                return "the last attempt was refused without anything being asked of you; "
                       "trying once more for this build";
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kestrova::app::LaunchRepair
