#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::WebAddress {

// The host of a web page's address (http or https), lower-cased and without one trailing
// dot, in the percent-encoded form the address carries. None for any other scheme (the
// browser's own pages, the extension's shield page, files) and for an address without a
// host: those are never a website to block.
std::optional<std::string> webHost(std::string_view address);

// The value percent-encoded for a query component: everything but unreserved characters.
std::string queryEncoded(std::string_view value);

}  // namespace kestrova::WebAddress
