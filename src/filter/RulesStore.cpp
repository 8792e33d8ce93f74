#include "filter/RulesStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kestrova {

namespace {

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

RulesStore::RulesStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<FilterRules> RulesStore::load() const {
    std::ifstream stored(file(), std::ios::binary);
    if (!stored) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << stored.rdbuf();
    return FilterRules::read(text.str());
}

bool RulesStore::prepareFolder(std::string& error) const {
    std::error_code code;
    std::filesystem::create_directories(folder_, code);
    if (code) {
        error = folder_.string() + ": " + code.message();
        return false;
    }
    // Only root reads the rules, whoever made the folder.
    if (chmod(folder_.c_str(), 0700) != 0) {
        error = folder_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RulesStore::save(const FilterRules& rules, std::string& error) const {
    if (!prepareFolder(error)) {
        return false;
    }
    const std::filesystem::path temporary = folder_ / "rules.json.new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written = fchmod(fd, 0600) == 0 && writeAll(fd, rules.text()) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), file().c_str()) != 0) {
        error = file().string() + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

}  // namespace kestrova
