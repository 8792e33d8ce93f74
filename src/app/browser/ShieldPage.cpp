#include "app/browser/ShieldPage.h"

#include "core/browser/WebAddress.h"

namespace kestrova::app::ShieldPage {

namespace {

HourglassState still(HourglassState::Glass glass, HourglassState::Tone tone) {
    HourglassState state;
    state.glass = glass;
    state.sand = tone;
    state.mound = tone;
    return state;
}

// A target blocked all day.
const HourglassState& greyState() {
    static const HourglassState state = still(HourglassState::Glass::grey, HourglassState::Tone::grey);
    return state;
}

// A target without a rule.
const HourglassState& emptyState() {
    static const HourglassState state = still(HourglassState::Glass::pending, HourglassState::Tone::sand);
    return state;
}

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
                const HourglassState& glass) {
    if (!isExtensionPage(page)) {
        return "about:blank";
    }
    std::string address = page + "?t=" + WebAddress::queryEncoded(title) +
                          "&s=" + WebAddress::queryEncoded(subtitle) + "&k=" + key(glass);
    if (glass.dropsGrain) {
        address += "&d=1";
    }
    return address;
}

std::string key(const HourglassState& glass) {
    if (glass == HourglassState::usedUp()) {
        return "spent";
    }
    if (glass == greyState()) {
        return "blocked";
    }
    if (glass == emptyState()) {
        return "unset";
    }
    if (glass == HourglassState::doneForToday()) {
        return "done";
    }
    return glass.sandLevel > 0.5 ? "soon" : "done";
}

}  // namespace kestrova::app::ShieldPage
