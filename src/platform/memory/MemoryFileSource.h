#pragma once

#include <map>
#include <string>

#include "ports/FileSource.h"

namespace kestrova {

// Files held in memory by path; a path not held cannot be opened.
class MemoryFileSource final : public FileSource {
public:
    std::map<std::string, std::string> files;

    FileContents read(const std::string& path, std::int64_t limit) const override;
};

}  // namespace kestrova
