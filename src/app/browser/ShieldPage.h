#pragma once

#include <optional>
#include <string>

#include "core/hourglass/HourglassState.h"

namespace kestrova::app {

// The address of the extension's shield page, which shows what was blocked and why.
namespace ShieldPage {

// `page`: the shield page of the browser's extension, as the extension announced it. Only a
// page of an extension is taken ("chrome-extension://…/shield.html", "moz-extension://…");
// anything else, or none, gives "about:blank". The query holds t (title), s (subtitle),
// k (the picture key), when the hourglass drops a grain d=1, and, when given, h (the
// blocked host, so that a later pass can bring the page up to date), percent-encoded.
std::string url(const std::string& page, const std::string& title, const std::string& subtitle,
                const HourglassState& glass, const std::string& host = {});

// The blocked host a shield page at `address` shows, when `address` is `page` with a
// query naming one; none for anything else.
std::optional<std::string> shownHost(const std::string& page, const std::string& address);

// Which of the page's five hourglass pictures shows: "spent", "blocked", "unset", "done"
// or "soon".
std::string key(const HourglassState& glass);

}  // namespace ShieldPage

}  // namespace kestrova::app
