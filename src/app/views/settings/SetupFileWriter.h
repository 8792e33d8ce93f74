#pragma once

#include <QString>
#include <optional>
#include <string>

namespace kestrova::app {

// Writes the bytes through a temporary file beside `path` and a rename, so the chosen
// file is either the old one or the whole new one. None when written, else why not.
std::optional<std::string> writeSetupFile(const QString& path, const std::string& bytes);

}  // namespace kestrova::app
