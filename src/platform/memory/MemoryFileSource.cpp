/*
 * Answers reads from a map of paths, giving the whole contents or a reason for refusing them.
 */
#include "platform/memory/MemoryFileSource.h"

namespace kestrova {

FileContents MemoryFileSource::read(const std::string& path, std::int64_t limit) const {
    const auto found = files.find(path);
    if (found == files.end()) {
        return {FileContents::Failed{"No such file or directory"}};
    }
    // A file exactly at the limit is still returned: with limit 4, four bytes pass and five answer
    // TooLong{5}.
    if (std::int64_t(found->second.size()) > limit) {
        return {FileContents::TooLong{std::int64_t(found->second.size())}};
    }
    return {FileContents::Bytes{found->second}};
}

}  // namespace kestrova
