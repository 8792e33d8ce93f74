#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// The picture files of the icons desktop entries name, found in the icon themes as the
// freedesktop icon theme rules lay them out. Icon themes and entries are anyone's to
// write: a file is read only when it is a regular one, opened without waiting, and at
// most `largestIcon` long, so a FIFO or a huge file named there costs nothing.
// Reads files: call it from a worker thread, never from a window's.
class IconFiles {
public:
    static constexpr std::size_t largestIcon = 2 * 1024 * 1024;

    // The places of `themes` (the first the user's, each read with the themes its
    // index.theme inherits, hicolor last) under the icon folders of the environment:
    // ~/.icons, $XDG_DATA_HOME/icons, then each of $XDG_DATA_DIRS's icons.
    explicit IconFiles(const std::vector<std::string>& themes);
    // The same under given folders, the unthemed pictures in `pixmaps`.
    IconFiles(const std::vector<std::string>& themes, std::vector<std::filesystem::path> bases,
              std::vector<std::filesystem::path> pixmaps);

    // The bytes of the icon `name` (a theme name, or an absolute path) best drawn
    // `side` pixels wide; none when no regular file of at most largestIcon holds it.
    std::optional<std::string> read(const std::string& name, int side) const;

private:
    struct Candidate {
        std::filesystem::path path;
        int side;  // 0 when scalable
    };

    void index(const std::string& theme, std::vector<std::string>& seen);
    std::vector<Candidate> candidates(const std::string& name, int side) const;

    std::vector<std::filesystem::path> bases_;
    std::vector<std::filesystem::path> pixmaps_;
    // By theme, in the order they are looked in, then by icon name.
    std::vector<std::map<std::string, std::vector<Candidate>, std::less<>>> themes_;
};

}  // namespace kestrova
