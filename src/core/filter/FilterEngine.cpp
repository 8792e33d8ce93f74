#include "core/filter/FilterEngine.h"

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
    if (endpoint.port == 80 || endpoint.port == 443) {
        return FilterVerdict::peek(peekSize);
    }
    return {};
}

FilterVerdict FilterEngine::handleOutboundData(const FilterFlow& flow, std::uint64_t offset,
                                               std::span<const std::uint8_t> bytes, Date now) {
    std::vector<std::uint8_t>& buffer = buffers_[flow.identifier];
    if (offset > buffer.size()) {
        // The bytes start after what is held; what came between is lost.
        buffer.assign(bytes.begin(), bytes.end());
    } else if (std::uint64_t skip = buffer.size() - offset; skip < bytes.size()) {
        buffer.insert(buffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
    }
    if (!active(now)) {
        forget(flow.identifier);
        return {};
    }
    FlowRules::Parse parse = flow.endpoint.port == 443 ? FlowRules::TLS::serverName(buffer)
                                                       : FlowRules::HTTP::host(buffer);
    if (std::holds_alternative<FlowRules::NeedMore>(parse)) {
        if (buffer.size() >= bufferCap) {
            forget(flow.identifier);
            return {};
        }
        return FilterVerdict::peek(buffer.size() + peekSize);
    }
    forget(flow.identifier);
    const auto* found = std::get_if<FlowRules::Found>(&parse);
    if (!found || !index_.match(found->host)) {
        return {};
    }
    return dropped(found->host, flow, now);
}

FilterVerdict FilterEngine::handleOutboundDataComplete(std::uint64_t identifier) {
    forget(identifier);
    return {};
}

void FilterEngine::forget(std::uint64_t identifier) {
    buffers_.erase(identifier);
}

void FilterEngine::stop() {
    buffers_.clear();
}

std::size_t FilterEngine::buffered(std::uint64_t identifier) const {
    auto found = buffers_.find(identifier);
    return found == buffers_.end() ? 0 : found->second.size();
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
    return "dropped " + report.host + " for " + report.app;
}

}  // namespace kestrova
