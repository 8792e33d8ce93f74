#pragma once

#include <string_view>

namespace kestrova::widget {

// The status widget as the desktop knows it.
namespace StatusWidget {

inline constexpr std::string_view kind = "KestrovaStatus";
inline constexpr std::string_view displayName = "Kestrova";
inline constexpr std::string_view description =
    "What is open now and when the next window starts.";

}  // namespace StatusWidget

}  // namespace kestrova::widget
