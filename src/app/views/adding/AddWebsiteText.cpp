#include "app/views/adding/AddWebsiteText.h"

#include "core/model/Hosts.h"

namespace kestrova::app::AddWebsiteText {

std::string footnote() {
    const std::string host(exampleHost);
    return "The host and its subdomains: " + host + " also covers m." + host +
           ". Paste a full address if you like; only the host is kept. Works in Chromium, "
           "Chrome, Brave, Edge, Vivaldi, Opera and Firefox.";
}

bool canAdd(std::string_view text) {
    return Hosts::normalize(text).has_value();
}

}  // namespace kestrova::app::AddWebsiteText
