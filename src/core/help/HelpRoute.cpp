/*
 * Holds the current help topic and, once a new value is stored, calls the registered observers in
 * token order.
 */
#include "core/help/HelpRoute.h"

#include <vector>

namespace kestrova {

void HelpRoute::setTopic(std::optional<HelpTopic> topic) {
    if (topic == topic_) {
        return;
    }
    topic_ = topic;
    // An observer may stop observing, or start another, while it runs.
    std::vector<Token> tokens;
    for (const auto& [token, observer] : observers_) {
        tokens.push_back(token);
    }
    // An observer added during this round is not in the snapshot, so it first runs at the next
    // change.
    for (Token token : tokens) {
        const auto found = observers_.find(token);
        if (found != observers_.end()) {
            // The copy keeps the callable alive if the observer erases its own entry while
            // running.
            const Observer observer = found->second;
            observer();
        }
    }
}

HelpRoute::Token HelpRoute::observe(Observer observer) {
    const Token token = next_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void HelpRoute::stopObserving(Token token) { observers_.erase(token); }

}  // namespace kestrova
