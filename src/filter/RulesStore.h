#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ports/FilterRules.h"

namespace kestrova {

// The rules the application last published, kept in a folder only root can enter, so they
// hold across restarts of the daemon and of the machine.
class RulesStore {
public:
    explicit RulesStore(std::filesystem::path folder);

    // None when nothing is stored or the stored text is unreadable.
    std::optional<FilterRules> load() const;
    // Replaces the stored rules in one step (a crash leaves the old or the new, never half).
    bool save(const FilterRules& rules, std::string& error) const;

    std::filesystem::path file() const { return folder_ / "rules.json"; }

private:
    bool prepareFolder(std::string& error) const;

    std::filesystem::path folder_;
};

}  // namespace kestrova
