#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/FilterManager.h"

namespace kestrova {

// A filter service a test answers by hand: every call waits until the test gives its
// answer, oldest first, so a test can hold a question, let it time out, or answer late.
class ScriptedFilterManager final : public FilterManager {
public:
    void properties(Completion<std::vector<FilterServiceVersion>> done) override;
    void activate(std::function<void()> onNeedsApproval,
                  Completion<FilterActivation> done) override;
    void deactivate(Completion<FilterActivation> done) override;
    void loadConfiguration(Completion<FilterConfiguration> done) override;
    void switchOn(Completion<std::monostate> done) override;
    void switchOff(Completion<std::monostate> done) override;
    void saveRules(const FilterRules& rules, Completion<std::monostate> done) override;

    std::optional<std::string> bundledVersion() const override { return version; }
    std::optional<std::string> bundledIdentity() const override { return identity; }
    std::string applicationPath() const override { return path; }
    bool runsFromInstalledPlace() const override { return installedPlace; }
    std::string serviceIdentifier() const override { return "kestrova-filter.service"; }
    std::string permission() const override { return "org.example.filter.setup"; }

    // Each returns false when no such call waits.
    bool answerProperties(FilterResult<std::vector<FilterServiceVersion>> result);
    bool askApproval();  // the oldest waiting activation's password prompt opens
    bool answerActivate(FilterResult<FilterActivation> result);
    bool answerDeactivate(FilterResult<FilterActivation> result);
    bool answerLoad(FilterResult<FilterConfiguration> result);
    bool answerSwitchOn(FilterResult<std::monostate> result);
    bool answerSwitchOff(FilterResult<std::monostate> result);
    bool answerSave(FilterResult<std::monostate> result);

    // The calls in the order made, by name ("properties", "activate", ...).
    const std::vector<std::string>& calls() const { return calls_; }
    std::size_t waiting(std::string_view name) const;
    // The rules handed to saveRules, in order.
    const std::vector<FilterRules>& saved() const { return saved_; }

    std::optional<std::string> version = "1.0";
    std::optional<std::string> identity = "1.0+0a1b2c3d4e5f";
    std::string path = "/usr/bin/kestrova";
    bool installedPlace = true;

private:
    struct Activation {
        std::function<void()> onNeedsApproval;
        Completion<FilterActivation> done;
    };

    std::vector<std::string> calls_;
    std::vector<FilterRules> saved_;
    std::deque<Completion<std::vector<FilterServiceVersion>>> properties_;
    std::deque<Activation> activations_;
    std::deque<Completion<FilterActivation>> deactivations_;
    std::deque<Completion<FilterConfiguration>> loads_;
    std::deque<Completion<std::monostate>> switchOns_;
    std::deque<Completion<std::monostate>> switchOffs_;
    std::deque<Completion<std::monostate>> saves_;
};

}  // namespace kestrova
