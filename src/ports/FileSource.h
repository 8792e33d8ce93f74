#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kestrova {

// What reading a file gave: its bytes, or that it is longer than asked (with its
// length), or why it could not be read.
struct FileContents {
    struct Bytes {
        std::string data;
    };
    struct TooLong {
        std::int64_t size = 0;
    };
    struct Failed {
        std::string description;
    };
    std::variant<Bytes, TooLong, Failed> value;
};

// Files the user picks. Only regular files are read, and never more than `limit` bytes,
// so a huge file or a device cannot exhaust memory.
class FileSource {
public:
    virtual ~FileSource() = default;
    virtual FileContents read(const std::string& path, std::int64_t limit) const = 0;
};

}  // namespace kestrova
