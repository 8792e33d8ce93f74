#include "app/browser/ShieldPage.h"

#include <algorithm>

#include "core/browser/WebAddress.h"

namespace kestrova::app::ShieldPage {

namespace {

bool isExtensionPage(const std::string& page) {
    for (const char* scheme : {"chrome-extension://", "moz-extension://"}) {
        if (page.starts_with(scheme)) {
            const std::string rest = page.substr(std::string_view(scheme).size());
            const std::size_t slash = rest.find('/');
            return slash != std::string::npos && slash > 0 && rest.substr(slash) == "/shield.html";
        }
    }
    return false;
}

}  // namespace

std::string url(const std::string& page, const std::string& title, const std::string& subtitle,
                const HourglassState& glass, const std::string& host) {
    if (!isExtensionPage(page)) {
        return "about:blank";
    }
    std::string address = page + "?t=" + WebAddress::queryEncoded(title) +
                          "&s=" + WebAddress::queryEncoded(subtitle) + "&k=" + key(glass);
    if (glass.dropsGrain) {
        address += "&d=1";
    }
    if (!host.empty()) {
        address += "&h=" + WebAddress::queryEncoded(host);
    }
    return address;
}

std::optional<std::string> shownHost(const std::string& page, const std::string& address) {
    if (!isExtensionPage(page) || !address.starts_with(page + "?")) {
        return std::nullopt;
    }
    const std::size_t at = address.rfind("&h=");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::string host = address.substr(at + 3);
    // A host as the page was given one: the encoding leaves these characters alone.
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    return plain ? std::optional(host) : std::nullopt;
}

std::string key(const HourglassState& glass) {
    if (glass == HourglassState::usedUp()) {
        return "spent";
    }
    // The states the hourglass derives for a target blocked all day and for one without a
    // rule (the blocked one keeps its pile, so a glass emptied of all sand would never match).
    if (glass == HourglassState::blocked()) {
        return "blocked";
    }
    if (glass == HourglassState::unset()) {
        return "unset";
    }
    if (glass == HourglassState::doneForToday()) {
        return "done";
    }
    return glass.sandLevel > 0.5 ? "soon" : "done";
}

}  // namespace kestrova::app::ShieldPage
