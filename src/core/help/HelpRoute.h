#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "core/help/HelpTopic.h"

namespace kestrova {

// Which page the help window shows: a topic, or none for the hub of all topics.
// One per run, shared by everything that opens help; the window only reads it.
class HelpRoute {
public:
    // The identifier of the help window.
    static constexpr std::string_view windowID = "help";

    using Observer = std::function<void()>;
    using Token = int;

    std::optional<HelpTopic> topic() const { return topic_; }
    // Writing the value already held notifies nobody.
    void setTopic(std::optional<HelpTopic> topic);

    // `observer` runs after every change of the topic until `stopObserving`.
    Token observe(Observer observer);
    void stopObserving(Token token);

private:
    std::optional<HelpTopic> topic_;
    std::map<Token, Observer> observers_;
    Token next_ = 0;
};

}  // namespace kestrova
