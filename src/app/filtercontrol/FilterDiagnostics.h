#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/filtercontrol/WebFilterStatus.h"
#include "ports/FilterManager.h"

namespace kestrova::app {

// What the filter service's configuration looked like when asked; all false and none when
// it did not answer in time.
struct ConfigurationReport {
    bool answered = false;
    std::optional<std::string> error;
    bool isEnabled = false;
    bool hasConfiguration = false;
    std::optional<std::string> provider;
    bool filtersSockets = false;
    bool rulesReadable = false;

    friend bool operator==(const ConfigurationReport&, const ConfigurationReport&) = default;
};

// Everything the diagnostics report states, gathered beforehand.
struct DiagnosticsFacts {
    WebFilterStatus status;
    bool wanted = false;
    std::string applicationPath;
    bool inApplications = false;
    std::optional<std::string> bundledVersion;
    std::optional<std::string> bundledIdentity;
    std::optional<std::string> installed;
    std::optional<std::string> attempted;
    std::string extensionIdentifier;
    std::optional<std::vector<FilterServiceVersion>> versions;  // none: no answer
    // With no versions: there was nobody to ask (no system bus, or no systemd), and why.
    std::optional<std::string> noServiceManager;
    ConfigurationReport configuration;
    std::string entitlement;
    std::string readAt;
};

// The plain-text report, lines joined with "\n". Pure.
std::string diagnosticsReport(const DiagnosticsFacts& facts);

}  // namespace kestrova::app
