/*
 * Turns already gathered facts into a plain-text report, asking nothing itself.
 * diagnosticsReport() collects lines in a fixed order, lets two helpers append the sections on
 * service versions and on the configuration, and joins everything at the end. Missing values are
 * spelled out in words, so a reader can tell an absent answer from a negative one.
 */
#include "app/filtercontrol/FilterDiagnostics.h"

namespace kestrova::app {

namespace {

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Keeps three cases apart: no versions with a reason means nobody could be asked, no versions
// without one means no reply, and an empty list is a real answer meaning none installed. Once
// versions exist, `noServiceManager` is ignored.
void addVersions(std::vector<std::string>& lines,
                 const std::optional<std::vector<FilterServiceVersion>>& versions,
                 const std::optional<std::string>& noServiceManager) {
    if (!versions && noServiceManager) {
        lines.push_back("  NOBODY TO ASK — there is no system bus, or no systemd on it: " +
                        *noServiceManager);
    } else if (!versions) {
        lines.emplace_back(
            "  NO ANSWER — systemd was asked and did not reply (the service is stuck; a restart "
            "clears it)");
    } else if (versions->empty()) {
        lines.emplace_back("  none installed");
    } else {
        for (const auto& version : *versions) {
            lines.push_back("  version " + version.bundleVersion +
                            ": enabled=" + flag(version.isEnabled) +
                            " awaitingApproval=" + flag(version.isAwaitingUserApproval));
        }
    }
}

// The order of the checks matters: without an answer, or with an error, the remaining fields hold
// nothing worth printing, so their defaults must not appear as findings.
void addConfiguration(std::vector<std::string>& lines, const ConfigurationReport& report) {
    if (!report.answered) {
        lines.emplace_back("  NO ANSWER — the filter service did not reply on its socket");
    } else if (report.error) {
        lines.push_back("  could not load: " + *report.error);
    } else {
        lines.push_back("  enabled: " + flag(report.isEnabled));
        lines.push_back(std::string("  configuration: ") +
                        (report.hasConfiguration ? "present" : "none"));
        // Provider, sockets and rules describe a configuration, so they are left out when there is
        // none.
        if (report.hasConfiguration) {
            lines.push_back("  provider: " + report.provider.value_or("unset"));
            lines.push_back("  sockets: " + flag(report.filtersSockets));
            lines.push_back(std::string("  rules: ") +
                            (report.rulesReadable ? "readable" : "unreadable"));
        }
    }
}

}  // namespace

std::string diagnosticsReport(const DiagnosticsFacts& facts) {
    using Kind = WebFilterStatus::Kind;
    std::vector<std::string> lines{"Kestrova web filter diagnostics",
                                   "status: " + facts.status.label()};
    // Only these two kinds print their message; other kinds show just the label.
    if (facts.status.kind == Kind::failed || facts.status.kind == Kind::filterDenied) {
        lines.push_back("  reason: " + facts.status.message);
    }
    if (facts.status.kind == Kind::filterDenied) {
        lines.push_back("  a dialog was put up: " + flag(facts.status.prompted));
    }
    lines.push_back("asked for (isWanted): " + flag(facts.wanted));
    lines.push_back("app: " + facts.applicationPath);
    lines.push_back("runs the installed copy: " + flag(facts.inApplications));
    lines.push_back("service bundled with this build: " +
                    facts.bundledVersion.value_or("none found"));
    lines.push_back("this build's service: " +
                    facts.bundledIdentity.value_or("could not be read"));
    lines.push_back("service this app installed: " + facts.installed.value_or("none recorded"));
    lines.push_back("last asked for by a launch: " + facts.attempted.value_or("none"));
    lines.push_back("service unit: " + facts.extensionIdentifier);
    // An empty entry becomes a blank line between sections once the lines are joined.
    lines.emplace_back();
    lines.emplace_back("What systemd says about the service:");
    addVersions(lines, facts.versions, facts.noServiceManager);
    lines.emplace_back();
    lines.emplace_back("What the service says about the filter:");
    addConfiguration(lines, facts.configuration);
    lines.emplace_back();
    lines.emplace_back("Permission Kestrova asks polkit for:");
    lines.push_back("  " + facts.entitlement);
    lines.emplace_back();
    lines.push_back("Read at " + facts.readAt);
    std::string report;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes before each line except the first, so "a", "" and "b" give "a\n\nb" and
        // the report ends without a newline.
        report += (i == 0 ? "" : "\n") + lines[i];
    }
    return report;
}

}  // namespace kestrova::app
