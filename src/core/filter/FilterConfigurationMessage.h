#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ports/FilterRules.h"

// The filter configuration carried over the message link, beside the greeting and the
// reports: the application publishes its rules and reads back what the daemon stores.
// Framed like every other message of the link; rules of up to FilterProtocol::maxRulesHosts
// hosts always fit a frame, however long each host name.
//
// After a rules message the application reads until its answer: a rulesReply of false is a
// refusal, and the rules stay as they were. Rules too large for a frame are answered false
// and then the link closes (a send that fails midway may still have the answer waiting to be
// read). A link that closes with no answer at all lost the rules: whether they were stored is
// unknown, and readRules tells.
//   {"rules":<configuration document>}     application -> daemon: store and apply these
//   {"rulesReply":{"_0":true}}             daemon -> application: stored (false: unreadable
//                                          document, a storage failure, or a frame above
//                                          FilterProtocol::maxFrameSize; nothing changed)
//   {"readRules":{}}                       application -> daemon: what is stored?
//   {"storedRules":{"_0":<document>}}      daemon -> application; {"storedRules":{}} when the
//                                          daemon holds no readable rules
namespace kestrova::FilterConfigurationMessage {

struct SetRules {
    std::optional<FilterRules> rules;  // none: the document was not readable rules
    friend bool operator==(const SetRules&, const SetRules&) = default;
};
struct ReadRules {
    friend bool operator==(const ReadRules&, const ReadRules&) = default;
};
struct RulesReply {
    bool value = false;
    friend bool operator==(const RulesReply&, const RulesReply&) = default;
};
struct StoredRules {
    std::optional<FilterRules> rules;
    friend bool operator==(const StoredRules&, const StoredRules&) = default;
};
using Message = std::variant<SetRules, ReadRules, RulesReply, StoredRules>;

std::string payload(const Message& message);
// None for any other message, or members of the wrong shape.
std::optional<Message> decode(std::string_view payload);

}  // namespace kestrova::FilterConfigurationMessage
