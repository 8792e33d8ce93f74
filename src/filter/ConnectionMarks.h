#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filter/Packet.h"

struct mnl_socket;

namespace kestrova {

// Rewrites the verdict bits of a live connection's conntrack mark, so the firewall acts on
// a new verdict from the connection's next packet on.
class ConnectionMarks {
public:
    ConnectionMarks() = default;
    ~ConnectionMarks();
    ConnectionMarks(const ConnectionMarks&) = delete;
    ConnectionMarks& operator=(const ConnectionMarks&) = delete;

    bool open(std::string& error);
    // Lets go of the refusals gathered so far.
    void discardAnswers();
    // A verdict sent with the others at the next flush(), in one message to the kernel.
    // `allowed` only ends a confirmation: it clears the unacknowledged bit and nothing else,
    // since the kernel finds the connection by its addresses and ports alone.
    void add(const FlowKey& key, std::uint32_t verdict);
    // A connection gone meanwhile is answered with a refusal, read by no one.
    void flush();
    // The mark of the conntrack entry that the key names now, counting a verdict gathered
    // for it and not yet flushed; none when there is none or the kernel does not answer.
    std::optional<std::uint32_t> markOf(const FlowKey& key);

private:
    bool pendingFor(const FlowKey& key) const;

    mnl_socket* socket_ = nullptr;
    mnl_socket* query_ = nullptr;
    std::uint32_t port_ = 0;
    std::uint32_t sequence_ = 0;
    static constexpr std::size_t maxPending = 32 << 10;
    std::vector<char> pending_;
    std::vector<FlowKey> pendingKeys_;  // whose verdicts pending_ holds
    bool answerOwed_ = false;  // a question went unanswered in its time
};

}  // namespace kestrova
