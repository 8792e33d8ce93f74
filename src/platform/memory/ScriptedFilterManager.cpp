/*
 * Keeps the completion of every asynchronous call in a queue for its kind, logs the call's name,
 * and runs the completion only when the matching answer method is called. The kinds are
 * independent: answers within one kind go oldest first, while calls of different kinds can be
 * answered in any order. Nothing here locks, so calls and answers must not run on different
 * threads at once.
 */
#include "platform/memory/ScriptedFilterManager.h"

namespace kestrova {

namespace {

// The completion is moved out and its entry popped before it runs, so a completion that makes the
// same call again appends to a queue without the answered entry. On an empty queue the result is
// dropped.
template <typename Queue, typename Result>
bool answerOldest(Queue& queue, Result result) {
    if (queue.empty()) {
        return false;
    }
    auto done = std::move(queue.front());
    queue.pop_front();
    done(std::move(result));
    return true;
}

}  // namespace

void ScriptedFilterManager::properties(Completion<std::vector<FilterServiceVersion>> done) {
    calls_.emplace_back("properties");
    properties_.push_back(std::move(done));
}

void ScriptedFilterManager::activate(std::function<void()> onNeedsApproval,
                                     Completion<FilterActivation> done) {
    calls_.emplace_back("activate");
    activations_.push_back({std::move(onNeedsApproval), std::move(done)});
}

void ScriptedFilterManager::deactivate(Completion<FilterActivation> done) {
    calls_.emplace_back("deactivate");
    deactivations_.push_back(std::move(done));
}

void ScriptedFilterManager::loadConfiguration(Completion<FilterConfiguration> done) {
    calls_.emplace_back("loadConfiguration");
    loads_.push_back(std::move(done));
}

void ScriptedFilterManager::switchOn(Completion<std::monostate> done) {
    calls_.emplace_back("switchOn");
    switchOns_.push_back(std::move(done));
}

void ScriptedFilterManager::switchOff(Completion<std::monostate> done) {
    calls_.emplace_back("switchOff");
    switchOffs_.push_back(std::move(done));
}

void ScriptedFilterManager::saveRules(const FilterRules& rules, Completion<std::monostate> done) {
    calls_.emplace_back("saveRules");
    // Copied before any answer, so saved() also lists rules whose save later fails or is never
    // answered.
    saved_.push_back(rules);
    saves_.push_back(std::move(done));
}

bool ScriptedFilterManager::answerProperties(
    FilterResult<std::vector<FilterServiceVersion>> result) {
    return answerOldest(properties_, std::move(result));
}

// Leaves the activation in the queue: answerActivate() must still finish it, and a second call
// here prompts the same activation again.
bool ScriptedFilterManager::askApproval() {
    if (activations_.empty()) {
        return false;
    }
    activations_.front().onNeedsApproval();
    return true;
}

// Same order of steps as answerOldest(), written out because an entry also holds the approval
// callback, which is dropped here.
bool ScriptedFilterManager::answerActivate(FilterResult<FilterActivation> result) {
    if (activations_.empty()) {
        return false;
    }
    auto done = std::move(activations_.front().done);
    activations_.pop_front();
    done(std::move(result));
    return true;
}

bool ScriptedFilterManager::answerDeactivate(FilterResult<FilterActivation> result) {
    return answerOldest(deactivations_, std::move(result));
}

bool ScriptedFilterManager::answerLoad(FilterResult<FilterConfiguration> result) {
    return answerOldest(loads_, std::move(result));
}

bool ScriptedFilterManager::answerSwitchOn(FilterResult<std::monostate> result) {
    return answerOldest(switchOns_, std::move(result));
}

bool ScriptedFilterManager::answerSwitchOff(FilterResult<std::monostate> result) {
    return answerOldest(switchOffs_, std::move(result));
}

bool ScriptedFilterManager::answerSave(FilterResult<std::monostate> result) {
    return answerOldest(saves_, std::move(result));
}

std::size_t ScriptedFilterManager::waiting(std::string_view name) const {
    if (name == "properties")
        return properties_.size();
    if (name == "activate")
        return activations_.size();
    if (name == "deactivate")
        return deactivations_.size();
    if (name == "loadConfiguration")
        return loads_.size();
    if (name == "switchOn")
        return switchOns_.size();
    if (name == "switchOff")
        return switchOffs_.size();
    if (name == "saveRules")
        return saves_.size();
    // A misspelt name also lands here and looks like a kind with nothing waiting.
    return 0;
}

}  // namespace kestrova
