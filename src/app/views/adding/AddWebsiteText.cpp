/*
 * Builds the add-website footnote, appending the browser words after a space when there are some,
 * and enables "Add" exactly when Hosts::normalize accepts the text.
 */
#include "app/views/adding/AddWebsiteText.h"

#include "core/model/Hosts.h"

namespace kestrova::app::AddWebsiteText {

std::string footnote(const std::string& browsers) {
    const std::string host(exampleHost);
    return "The host and its subdomains: " + host + " also covers m." + host +
           ". Paste a full address if you like; only the host is kept." +
           (browsers.empty() ? "" : " " + browsers);
}

bool canAdd(std::string_view text) {
    return Hosts::normalize(text).has_value();
}

}  // namespace kestrova::app::AddWebsiteText
