#include "core/filter/FilterEngine.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestrova {

FilterEngine::FilterEngine() : rules_(FilterRules::empty()) {}

bool FilterEngine::applyRules(const FilterRules& rules) {
    if (rules == rules_) {
        return false;
    }
    rules_ = rules;
    index_ = FlowRules::HostIndex(rules_.hosts);
    return true;
}

bool FilterEngine::active(Date now) const {
    return now < rules_.until && !index_.empty();
}

FilterVerdict FilterEngine::handleNewFlow(const FilterFlow& flow, Date now) {
    const FlowRules::Endpoint& endpoint = flow.endpoint;
    if (!active(now)) {
        return {};
    }
    if (endpoint.hostname) {
        if (index_.match(*endpoint.hostname)) {
            return dropped(*endpoint.hostname, flow, now);
        }
        return {};
    }
    if (endpoint.isUDP) {
        // QUIC names its host only inside encrypted packets; browsers fall back to TCP.
        return endpoint.port == 443 ? FilterVerdict::drop() : FilterVerdict::allow();
    }
    // Any port may carry TLS, HTTP or a proxy's CONNECT: the first bytes say which.
    return FilterVerdict::peek(peekSize);
}

bool FilterEngine::Head::add(std::uint64_t offset, std::span<const std::uint8_t> segment) {
    if (offset >= bufferCap || segment.empty()) {
        return false;
    }
    segment = segment.first(std::min<std::uint64_t>(segment.size(), bufferCap - offset));
    if (offset > bytes.size()) {
        // Kept until the gap before it fills; what is held aside stays within the cap.
        auto kept = ahead.find(offset);
        const std::size_t had = kept == ahead.end() ? 0 : kept->second.size();
        if (segment.size() > had && aheadBytes + segment.size() - had <= bufferCap) {
            aheadBytes += segment.size() - had;
            ahead[offset].assign(segment.begin(), segment.end());
        }
        return false;
    }
    const std::size_t before = bytes.size();
    auto append = [this](std::uint64_t at, std::span<const std::uint8_t> piece) {
        if (std::uint64_t skip = bytes.size() - at; skip < piece.size()) {
            bytes.insert(bytes.end(), piece.begin() + static_cast<std::ptrdiff_t>(skip),
                         piece.end());
        }
    };
    append(offset, segment);
    while (!ahead.empty() && ahead.begin()->first <= bytes.size()) {
        auto next = ahead.extract(ahead.begin());
        aheadBytes -= next.mapped().size();
        append(next.key(), next.mapped());
    }
    return bytes.size() > before;
}

FilterVerdict FilterEngine::waiting(const Reading& reading, std::size_t size) {
    const std::size_t wanted = std::max(reading.atLeast, size + peekSize);
    return FilterVerdict::peek(std::min(wanted, bufferCap));
}

FilterVerdict FilterEngine::handleOutboundData(const FilterFlow& flow, std::uint64_t offset,
                                               std::span<const std::uint8_t> bytes, Date now) {
    if (!active(now)) {
        forget(flow.identifier);
        return {};
    }
    Head& head = buffers_[flow.identifier];
    const bool grew = head.add(offset, bytes);
    return judge(flow, head.reading, head.bytes, grew, now);
}

FilterVerdict FilterEngine::handleHead(const FilterFlow& flow, std::span<const std::uint8_t> head,
                                       Date now) {
    if (!active(now)) {
        forget(flow.identifier);
        return {};
    }
    // Most heads are judged at their first reading: a reading is kept only while it waits.
    const auto found = readings_.find(flow.identifier);
    Reading first;
    Reading& reading = found != readings_.end() ? found->second : first;
    const bool grew = head.size() > reading.seen;
    reading.seen = head.size();
    FilterVerdict verdict = judge(flow, reading, head, grew, now);
    if (found == readings_.end() && verdict.kind == FilterVerdict::Kind::peek) {
        readings_.emplace(flow.identifier, std::move(first));
    }
    return verdict;
}

// Only new bytes that can change the answer are worth reading the head again for, and only
// those are looked at: a head fed a byte at a time costs what it would in one piece.
bool FilterEngine::unchanged(Reading& reading, std::span<const std::uint8_t> head, bool grew) {
    return reading.read && head.size() < bufferCap &&
           (!grew || head.size() < reading.atLeast ||
            !FlowRules::changes(head.subspan(reading.flight), reading.scan));
}

void FilterEngine::wait(Reading& reading, std::span<const std::uint8_t> head,
                        const FlowRules::NeedMore& more) {
    if (!reading.read || more.flight != reading.flight) {
        reading.flight = std::min(more.flight, head.size());
        reading.scan = {};
        FlowRules::changes(head.subspan(reading.flight), reading.scan);
    }
    reading.read = true;
    reading.atLeast = more.atLeast;
}

std::optional<FlowRules::Parse> FilterEngine::readHead(std::uint64_t identifier,
                                                       std::span<const std::uint8_t> head) {
    Reading& reading = readings_[identifier];
    const bool grew = head.size() > reading.seen;
    reading.seen = head.size();
    if (unchanged(reading, head, grew)) {
        return std::nullopt;
    }
    FlowRules::Parse parse = FlowRules::head(head.first(std::min(head.size(), bufferCap)));
    if (const auto* more = std::get_if<FlowRules::NeedMore>(&parse);
        more && head.size() < bufferCap) {
        wait(reading, head, *more);
        return std::nullopt;
    }
    readings_.erase(identifier);
    return parse;
}

FilterVerdict FilterEngine::judge(const FilterFlow& flow, Reading& reading,
                                  std::span<const std::uint8_t> head, bool grew, Date now) {
    if (reading.ruled && unchanged(reading, head, grew)) {
        return waiting(reading, head.size());
    }
    FlowRules::Parse parse = FlowRules::head(head.first(std::min(head.size(), bufferCap)));
    if (const auto* more = std::get_if<FlowRules::NeedMore>(&parse)) {
        if (head.size() >= bufferCap) {
            forget(flow.identifier);
            return FilterVerdict::drop();
        }
        // A proxy request already read that names a refused host needs no tunnel to judge.
        for (const std::string& name : more->named) {
            if (refuses(name)) {
                forget(flow.identifier);
                return dropped(name, flow, now);
            }
        }
        wait(reading, head, *more);
        reading.ruled = true;
        return waiting(reading, head.size());
    }
    forget(flow.identifier);
    if (std::holds_alternative<FlowRules::Oversized>(parse) ||
        std::holds_alternative<FlowRules::Unreadable>(parse)) {
        return FilterVerdict::drop();
    }
    const auto* found = std::get_if<FlowRules::Found>(&parse);
    return found ? verdictFor(*found, flow, now) : FilterVerdict::allow();
}

// Any name the flow gives that falls under an entry, or that no server reads as it is
// written, refuses it, reported under that name.
FilterVerdict FilterEngine::verdictFor(const FlowRules::Found& found, const FilterFlow& flow,
                                       Date now) {
    for (std::string_view name : found.names()) {
        if (refuses(name)) {
            return dropped(std::string(name), flow, now);
        }
    }
    return {};
}

bool FilterEngine::refuses(std::string_view host) const {
    return !FlowRules::wellFormed(host) || listed(host);
}

FilterVerdict FilterEngine::handleOutboundDataComplete(std::uint64_t identifier) {
    forget(identifier);
    return {};
}

void FilterEngine::forget(std::uint64_t identifier) {
    buffers_.erase(identifier);
    readings_.erase(identifier);
}

void FilterEngine::stop() {
    buffers_.clear();
    readings_.clear();
}

std::size_t FilterEngine::buffered(std::uint64_t identifier) const {
    auto found = buffers_.find(identifier);
    return found == buffers_.end() ? 0 : found->second.bytes.size();
}

FilterVerdict FilterEngine::dropped(const std::string& host, const FilterFlow& flow, Date now) {
    FilterVerdict verdict = FilterVerdict::drop();
    auto last = reported_.find(host);
    if (last != reported_.end() && now.secondsSince(last->second) < reportInterval) {
        return verdict;
    }
    prune(now);
    reported_[host] = now;
    verdict.report = FilterReport{host, flow.app};
    return verdict;
}

// An entry whose interval has run out no longer holds anything back; keeping it would
// only grow the map by one entry per host ever refused.
void FilterEngine::prune(Date now) {
    std::erase_if(reported_, [now](const auto& entry) {
        return now.secondsSince(entry.second) >= reportInterval;
    });
}

std::string FilterEngine::rulesLine(const FilterRules& rules) {
    auto seconds = static_cast<std::time_t>(std::floor(rules.until.secondsSince1970));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char line[160];
    std::snprintf(line, sizeof line,
                  "rules v%" PRId64 ": %zu host(s) until %04d-%02d-%02d %02d:%02d:%02d +0000",
                  rules.version, rules.hosts.size(), parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return line;
}

std::string FilterEngine::droppedLine(const FilterReport& report) {
    // Nothing longer than a host name can be is worth a log line's room.
    constexpr std::size_t longest = 253;
    const auto shown = [](std::string_view text) {
        return text.size() > longest ? printable(text.substr(0, longest)) + "..."
                                     : printable(text);
    };
    // The asking process may be gone before it is read: the line says so rather than trail off.
    const std::string app = report.app.empty() ? "an unknown program" : shown(report.app);
    return "dropped " + shown(report.host) + " for " + app;
}

std::string FilterEngine::printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F && byte != '\\') {
            result.push_back(c);
        } else {
            constexpr std::string_view digits = "0123456789abcdef";
            result.append("\\x").push_back(digits[byte >> 4]);
            result.push_back(digits[byte & 0xF]);
        }
    }
    return result;
}

}  // namespace kestrova
