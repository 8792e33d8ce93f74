#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "SetupFixtures.h"

namespace kestrova::setuptest {

inline std::string hoursAfter(Date moment, Date from) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "literal" + std::string&&.
    std::string text = "+";
    text += std::to_string(std::lround(moment.secondsSince(from) / hour));
    return text + "h";
}

inline std::string kindName(const PendingKind& kind) {
    const char* names[] = {"setRule",    "removeTarget", "setDelay",
                           "setUtility", "unlink",       "setAnchorSchedules"};
    std::string text = names[kind.value.index()];
    if (const auto* delay = kind.as<PendingKind::SetDelay>()) {
        text += ' ';
        text += std::to_string(delay->hours);
    }
    if (const auto* tier = kind.as<PendingKind::SetUtility>()) {
        text += ' ';
        text += std::to_string(tier->level.rawValue());
    }
    return text;
}

// One line per edit: "addTarget code", "link a.org b.org", "queue setRule +24h".
inline std::vector<std::string> describeEdits(const ImportPlan& plan) {
    std::vector<std::string> lines;
    for (const auto& edit : plan.edits) {
        if (const auto* add = edit.as<ImportPlan::Edit::AddTarget>()) {
            lines.push_back("addTarget " + add->target.kind.text());
        } else if (const auto* name = edit.as<ImportPlan::Edit::SetNickname>()) {
            lines.push_back("setNickname " + name->nickname);
        } else if (const auto* link = edit.as<ImportPlan::Edit::Link>()) {
            std::string line = "link";
            for (const auto& host : link->hosts) {
                line += " " + host;
            }
            lines.push_back(line);
        } else if (const auto* now = edit.as<ImportPlan::Edit::ApplyNow>()) {
            lines.push_back("applyNow " + kindName(now->kind));
        } else if (const auto* queue = edit.as<ImportPlan::Edit::Queue>()) {
            lines.push_back("queue " + kindName(queue->change.kind) + " " +
                            hoursAfter(queue->change.effectiveAt, plan.plannedAt));
        }
    }
    return lines;
}

// One line per item: "name|subject|outcome", with the texts of nickname and host deltas.
inline std::vector<std::string> describeItems(const ImportPlan& plan) {
    const char* subjects[] = {"target", "rule", "tier", "name", "delay", "half"};
    std::vector<std::string> lines;
    for (const auto& item : plan.items) {
        std::string line = item.name + "|" + subjects[int(item.subject)] + "|";
        if (const auto* queued = item.outcome.as<ImportPlan::Outcome::Queued>()) {
            line += "queued " + hoursAfter(queued->effectiveAt, plan.plannedAt);
        } else if (const auto* skipped = item.outcome.as<ImportPlan::Outcome::Skipped>()) {
            line += "skipped: " + skipped->reason;
        } else {
            line += "now";
        }
        const bool showDelta =
            item.subject == ImportPlan::Subject::name || item.subject == ImportPlan::Subject::half;
        if (showDelta && item.delta) {
            line += " [" + item.delta->now + " -> " + item.delta->becomes + "]";
        }
        lines.push_back(line);
    }
    return lines;
}

inline ImportPlan planFor(const ConfigExport& exported, const SharedState& state,
                          Date now = morning) {
    const auto matches = ConfigImport::matches(exported, state.config);
    return ConfigImport::plan(exported, matches, state, now, now, newYork());
}

}  // namespace kestrova::setuptest
