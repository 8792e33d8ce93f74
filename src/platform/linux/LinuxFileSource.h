/*
 * Declares the Linux reader that loads a file under a byte limit.
 */
#pragma once

#include "ports/FileSource.h"

namespace kestrova {

class LinuxFileSource final : public FileSource {
public:
    FileContents read(const std::string& path, std::int64_t limit) const override;
};

}  // namespace kestrova
