#pragma once

#include "ports/FileSource.h"

namespace kestrova::app {

// Reads through Qt's file layer, so the files built into the program (":/kestrova/…")
// read like files on disk; the same limit holds.
class ResourceFileSource final : public FileSource {
public:
    FileContents read(const std::string& path, std::int64_t limit) const override;
};

}  // namespace kestrova::app
