#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ports/FilterRules.h"
#include "core/filter/FlowRules.h"
#include "foundation/Date.h"

namespace kestrova {

// A connection as the daemon sees it. `identifier` must stay unique while the flow lives
// (e.g. its conntrack id); `app` is the identity of the process that opened it ("" when
// unknown). The endpoint carries the name only when the platform gives one.
struct FilterFlow {
    std::uint64_t identifier = 0;
    FlowRules::Endpoint endpoint;
    std::string app;
};

// A refused host to pass on to the application over the message link.
struct FilterReport {
    std::string host;  // the flow's own lower-cased host, not the entry it matched
    std::string app;
    friend bool operator==(const FilterReport&, const FilterReport&) = default;
};

struct FilterVerdict {
    enum class Kind {
        allow,
        // Refuse the flow (a TCP flow is reset). Also the verdict, without a report, for a
        // ClientHello or HTTP head that does not end within the bytes the filter reads, and
        // for a head a server may act on before it can be judged (FlowRules::Unreadable).
        drop,
        // Hold the flow: pass `passBytes` of its outbound bytes, gather up to `peekBytes`
        // outbound bytes in all, and call handleOutboundData again with what arrived.
        peek,
    };
    Kind kind = Kind::allow;
    std::size_t passBytes = 0;
    std::size_t peekBytes = 0;
    // Present when this drop is to be reported (at most once per host per reportInterval).
    std::optional<FilterReport> report;

    static FilterVerdict allow() { return {}; }
    static FilterVerdict drop() { return {Kind::drop, 0, 0, std::nullopt}; }
    static FilterVerdict peek(std::size_t peekBytes) {
        return {Kind::peek, 0, peekBytes, std::nullopt};
    }

    friend bool operator==(const FilterVerdict&, const FilterVerdict&) = default;
};

// The decisions of the web filter, free of any platform: which flows pass, which are dropped,
// which are held while their first outbound bytes are read, and which drops are reported.
// Every moment is an argument; nothing reads a clock. Not thread-safe: the caller serialises
// calls. State is bounded: buffers live only while a flow is inspected (the caller must call
// handleOutboundDataComplete or forget when a flow ends), and the report times keep only
// hosts reported within the last reportInterval.
//
// How the daemon feeds a held flow:
// - Call handleOutboundData with every outbound segment that carries payload, `offset` being
//   the position of its first byte in the flow's outbound stream (its sequence number minus
//   the SYN's plus one), whatever order the segments come in. Bytes already held, bytes past
//   bufferCap and empty segments change nothing and give the same peek verdict again, so
//   retransmissions may be fed as they come; bytes past a gap are kept until it fills.
// - Keep holding the flow's packets while the verdict is peek: only the bytes decide. The
//   engine never lets a flow pass because of a number of segments or the time it waited; a
//   daemon that stops holding early lets an unread name through.
// - A final verdict (allow or drop) forgets the flow's bytes; on a drop, refuse the flow.
//   Call forget or handleOutboundDataComplete for a flow that ends undecided.
class FilterEngine {
public:
    static constexpr std::size_t peekSize = 8192;
    // The most bytes of a flow's start that are read: a ClientHello or an HTTP head that
    // does not end within them is dropped.
    static constexpr std::size_t bufferCap = FlowRules::maxHeadBytes;
    static constexpr double reportInterval = 8;  // seconds

    FilterEngine();

    // Replaces the rules in force; false (and nothing changes) when they equal the current ones.
    bool applyRules(const FilterRules& rules);
    const FilterRules& rules() const { return rules_; }

    FilterVerdict handleNewFlow(const FilterFlow& flow, Date now);
    // `offset` is the position of `bytes` within the flow's outbound stream.
    FilterVerdict handleOutboundData(const FilterFlow& flow, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes, Date now);
    FilterVerdict handleInboundData() const { return {}; }
    // The same decisions for a caller that gathers the flow's bytes itself, in order and
    // without a gap: `head` is the outbound stream so far from its first byte, read where it
    // lies, never copied.
    FilterVerdict handleHead(const FilterFlow& flow, std::span<const std::uint8_t> head, Date now);
    // What the head so far names, whatever the rules, read as handleHead reads it (only the
    // bytes that came since the last call are looked at while it waits); none while more
    // bytes may change it. forget() ends the reading.
    std::optional<FlowRules::Parse> readHead(std::uint64_t identifier,
                                             std::span<const std::uint8_t> head);
    FilterVerdict handleOutboundDataComplete(std::uint64_t identifier);
    FilterVerdict handleInboundDataComplete() const { return {}; }

    // Drops one flow's buffer (the flow ended).
    void forget(std::uint64_t identifier);
    // The filter stops: every buffer goes; rules and report times stay.
    void stop();

    std::size_t bufferedFlows() const { return buffers_.size(); }
    std::size_t buffered(std::uint64_t identifier) const;
    std::size_t reportedHosts() const { return reported_.size(); }
    // Whether any entry of the rules in force covers `host`, whatever their moment.
    bool listed(std::string_view host) const { return index_.match(host).has_value(); }
    // Whether a flow naming `host` is refused while the rules block: it is listed, or it
    // holds a byte no host name holds.
    bool refuses(std::string_view host) const;

    // The daemon's log lines. A host or application that came from the network or another
    // process is written through printable(), so it cannot forge or break a line.
    static std::string rulesLine(const FilterRules& rules);      // "rules v3: 2 host(s) until …"
    static std::string droppedLine(const FilterReport& report);  // "dropped x for y"
    // `text` with every byte outside printable ASCII, the space and the backslash written as
    // \xHH; host names as clients send them are left unchanged.
    static std::string printable(std::string_view text);

private:
    // How far a flow's head has been read.
    struct Reading {
        bool read = false;        // parsed at least once
        bool ruled = false;       // the names a waiting head gave were judged by the rules
        std::size_t atLeast = 0;  // no answer can come before the head holds this many
        std::size_t flight = 0;   // where the flight whose end is awaited starts
        FlowRules::HTTP::Scan scan;  // how far that flight's new bytes have been looked at
        std::size_t seen = 0;     // the head's size at the last call
    };
    // A flow's first outbound bytes, gathered by stream offset.
    struct Head {
        std::vector<std::uint8_t> bytes;  // from offset 0, without a gap
        std::map<std::uint64_t, std::vector<std::uint8_t>> ahead;  // segments past a gap
        std::size_t aheadBytes = 0;
        Reading reading;

        // Whether `bytes` grew.
        bool add(std::uint64_t offset, std::span<const std::uint8_t> segment);
    };

    bool active(Date now) const;
    FilterVerdict dropped(const std::string& host, const FilterFlow& flow, Date now);
    FilterVerdict verdictFor(const FlowRules::Found& found, const FilterFlow& flow, Date now);
    FilterVerdict judge(const FilterFlow& flow, Reading& reading,
                        std::span<const std::uint8_t> head, bool grew, Date now);
    static FilterVerdict waiting(const Reading& reading, std::size_t size);
    // Whether the head can answer only as it did at its last reading.
    static bool unchanged(Reading& reading, std::span<const std::uint8_t> head, bool grew);
    static void wait(Reading& reading, std::span<const std::uint8_t> head,
                     const FlowRules::NeedMore& more);
    void prune(Date now);

    FilterRules rules_;
    FlowRules::HostIndex index_;
    std::unordered_map<std::uint64_t, Head> buffers_;
    std::unordered_map<std::uint64_t, Reading> readings_;  // of heads the caller holds
    std::unordered_map<std::string, Date> reported_;
};

}  // namespace kestrova
