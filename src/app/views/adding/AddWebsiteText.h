#pragma once

#include <string>
#include <string_view>

namespace kestrova::app {

// The words and the enabling rule of the add-website sheet.
namespace AddWebsiteText {

inline constexpr std::string_view title = "Add a website";
inline constexpr int width = 460;
inline constexpr int height = 260;
// The field's placeholder and the footnote's example: a site that also answers
// under the same host with "m." in front.
inline constexpr std::string_view exampleHost = "example.com";
inline constexpr std::string_view addTitle = "Add";
// Adding to the Anchor's list with text that names no website.
inline constexpr std::string_view notAWebsite = "That does not look like a website.";

// What the host covers, and `browsers`: what holds it in the browsers found here.
std::string footnote(const std::string& browsers);

// "Add" is enabled only while the text names a host with a dot in it; the field
// never shows the normalised host.
bool canAdd(std::string_view text);

}  // namespace AddWebsiteText

}  // namespace kestrova::app
