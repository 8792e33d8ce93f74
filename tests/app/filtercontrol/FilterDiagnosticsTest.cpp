/*
 * Pins the text that diagnosticsReport builds out of a DiagnosticsFacts. facts() supplies a filled
 * set, and the tests pass it as it is or change a local copy before asking for the report. The
 * first test compares the whole text; the second searches for the lines that change when an answer
 * is missing, empty or an error. The comparisons are on plain strings, so a reworded, moved or
 * re-indented report line has to be changed here in step.
 */
#include <gtest/gtest.h>

#include "app/filtercontrol/FilterDiagnostics.h"

namespace kestrova::app {
namespace {
namespace filterdiagnosticstest {

// Each call builds a new value, so a test can clear fields in its copy without touching another's.
// One field is left unset on purpose of the expected text: with no installed service recorded, the
// report prints "none recorded".
DiagnosticsFacts facts() {
    DiagnosticsFacts facts;
    facts.status = WebFilterStatus::filterDenied("Not authorized.", true);
    facts.wanted = true;
    facts.applicationPath = "/usr/bin/kestrova";
    facts.inApplications = true;
    facts.bundledVersion = "1.2";
    facts.bundledIdentity = "1.2+0a1b2c3d4e5f";
    // Differs from bundledIdentity, so printing one in place of the other would fail the
    // comparison.
    facts.attempted = "1.1+ffffffffffff";
    facts.extensionIdentifier = "kestrova-filter.service";
    facts.versions = std::vector<FilterServiceVersion>{{true, false, "1.2"}, {false, true, "1.1"}};
    // By position: answered, load error, enabled, configuration present, provider, sockets, rules
    // readable. The closing false is what prints as "rules: unreadable".
    facts.configuration = {true, std::nullopt, false, true, "/usr/sbin/kestrova-filter",
                           true, false};
    facts.entitlement = "org.example.filter.setup (policy installed)";
    facts.readAt = "12/14/2026, 8:14:19 AM";
    return facts;
}

TEST(FilterDiagnostics, ReportsWhatTheApplicationAndTheSystemEachSay) {
    EXPECT_EQ(diagnosticsReport(facts()),
              "Kestrova web filter diagnostics\n"
              "status: Not allowed to filter\n"
              "  reason: Not authorized.\n"
              "  a dialog was put up: true\n"
              "asked for (isWanted): true\n"
              "app: /usr/bin/kestrova\n"
              "runs the installed copy: true\n"
              "service bundled with this build: 1.2\n"
              "this build's service: 1.2+0a1b2c3d4e5f\n"
              "service this app installed: none recorded\n"
              "last asked for by a launch: 1.1+ffffffffffff\n"
              "service unit: kestrova-filter.service\n"
              "\n"
              "What systemd says about the service:\n"
              "  version 1.2: enabled=true awaitingApproval=false\n"
              "  version 1.1: enabled=false awaitingApproval=true\n"
              "\n"
              "What the service says about the filter:\n"
              "  enabled: false\n"
              "  configuration: present\n"
              "  provider: /usr/sbin/kestrova-filter\n"
              "  sockets: true\n"
              "  rules: unreadable\n"
              "\n"
              "Permission Kestrova asks polkit for:\n"
              "  org.example.filter.setup (policy installed)\n"
              "\n"
              "Read at 12/14/2026, 8:14:19 AM");
}

TEST(FilterDiagnostics, UnansweredQuestionsStillEndWithTheEntitlementAndTheTime) {
    auto silent = facts();
    silent.status = WebFilterStatus::of(WebFilterStatus::Kind::filterOff);
    silent.bundledVersion.reset();
    silent.bundledIdentity.reset();
    silent.attempted.reset();
    // No list at all means systemd gave no answer; the empty list further down means it answered
    // that nothing is installed.
    silent.versions.reset();
    silent.configuration = {};
    const std::string report = diagnosticsReport(silent);
    // A status without a message must drop the reason line altogether, not print it empty.
    EXPECT_EQ(report.find("  reason:"), std::string::npos);
    EXPECT_NE(report.find("service bundled with this build: none found\n"
                          "this build's service: could not be read\n"),
              std::string::npos);
    EXPECT_NE(report.find("last asked for by a launch: none\n"), std::string::npos);
    EXPECT_TRUE(report.ends_with(
        "What systemd says about the service:\n"
        "  NO ANSWER — systemd was asked and did not reply (the service is stuck; a restart clears "
        "it)\n\n"
        "What the service says about the filter:\n"
        "  NO ANSWER — the filter service did not reply on its socket\n\n"
        "Permission Kestrova asks polkit for:\n"
        "  org.example.filter.setup (policy installed)\n\n"
        "Read at 12/14/2026, 8:14:19 AM"))
        << report;
    // Nobody to ask is not a service that is stuck.
    silent.noServiceManager = "There is no system bus to ask.";
    // With versions still unset, the missing service manager takes precedence over NO ANSWER, and
    // its sentence is quoted after the colon.
    EXPECT_NE(diagnosticsReport(silent).find(
                  "What systemd says about the service:\n"
                  "  NOBODY TO ASK — there is no system bus, or no systemd on it: There is no "
                  "system bus to ask.\n\n"),
              std::string::npos);

    auto empty = facts();
    empty.versions = std::vector<FilterServiceVersion>{};
    empty.configuration = {true, "Connection refused", false, false, std::nullopt, false, false};
    const std::string answered = diagnosticsReport(empty);
    EXPECT_NE(answered.find("\n  none installed\n"), std::string::npos);
    EXPECT_NE(answered.find("\n  could not load: Connection refused\n"), std::string::npos);
    // The blank line straight after "configuration: none" shows that provider, sockets and rules
    // are left out when there is no configuration.
    empty.configuration = {true, std::nullopt, true, false, std::nullopt, false, false};
    EXPECT_NE(diagnosticsReport(empty).find("  enabled: true\n  configuration: none\n\n"),
              std::string::npos);
}

}  // namespace filterdiagnosticstest
}  // namespace
}  // namespace kestrova::app
