#pragma once

#include <QString>

#include <string_view>

namespace kestrova {

// The core's UTF-8 text as Qt's text.
inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace kestrova
