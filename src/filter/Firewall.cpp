/*
 * Builds the firewall scripts as text and loads them through nft or the iptables tools. In both
 * dialects an early output chain copies a connection's verdict onto the packet and queues packets
 * that have none; a later one saves the verdict a packet brings back to its connection and refuses
 * blocked flows. install() removes both kinds of rules before loading, because the scripts add to
 * what is there, and again after a failure. The dialects follow the same steps, so a change to one
 * needs its counterpart in the other.
 */
#include "filter/Firewall.h"

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "filter/Command.h"

namespace kestrova {

namespace {

// These overloads turn the arguments of format() into strings. A bare string literal fits two of
// them equally and does not compile; a mask passed as a number would print in decimal, hence
// hex().
std::string text(std::string_view value) {
    return std::string(value);
}
std::string text(const std::string& value) {
    return value;
}
std::string text(int value) {
    return std::to_string(value);
}

// "{}" takes the next argument, "{{" and "}}" are braces.
template <typename... Arguments>
std::string format(std::string_view pattern, const Arguments&... arguments) {
    const std::vector<std::string> values{text(arguments)...};
    std::string result;
    std::size_t next = 0;
    // Inserted values are not scanned again, so braces in a tool's error text stay as they are. A
    // placeholder without an argument becomes nothing, and a lone brace is copied.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "{}") {
            result += next < values.size() ? values[next++] : "";
            ++i;
        } else if (pattern.substr(i, 2) == "{{" || pattern.substr(i, 2) == "}}") {
            result += pattern[i];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

}  // namespace

namespace FirewallRules {

namespace {

std::string hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%#x", value);
    return buffer;
}

// Enough of a copy for the IP and TCP headers.
constexpr int copiedBytes = 128;
// Copies sent to the daemon in one message at most (the log group's timeout sends fewer).
constexpr int copiesTogether = 32;

std::string queueTarget(int queue) {
    return format("-j NFQUEUE --queue-num {} --queue-bypass", queue);
}

// The header size of a TCP segment with data offset `offset`, in bytes, for each family.
// u32 reads from the network header; IPv4 without options only (others are queued whole).
std::string payloadRule(int family, int offset, int queue) {
    const int ipHeader = family == 4 ? 20 : 40;
    // The data offset is the top four bits of byte 12 of the TCP header, so u32 reads the word
    // there and shifts it by 28. For IPv4 with offset 5 that is byte 32 and a length of at least
    // 20 + 20 + 1 = 41; a bare acknowledgement of 40 bytes does not match.
    const int tcpOffsetByte = ipHeader + 12;
    return format("-A {} -m u32 --u32 \"{}>>28={}\" -m length --length {}:65535 {}\n", dataChain,
                  tcpOffsetByte, offset, ipHeader + offset * 4 + 1, queueTarget(queue));
}

std::string mangle(int family, int queue) {
    const std::string mask = hex(VerdictMark::mask);
    const std::string confirming = hex(VerdictMark::confirming);
    std::string text =
        format("*mangle\n:{} - [0:0]\n:{} - [0:0]\n:{} - [0:0]\n", chain, dataChain, inChain);
    text += format("-I OUTPUT 1 -j {}\n", chain);
    text += format("-I INPUT 1 -j {}\n", inChain);
    // The server's packets of a flow to be confirmed show what it has acknowledged: copies
    // are enough, so its answers are never held.
    text += format(
        "-A {} -p tcp -m conntrack --ctdir REPLY -m connmark --mark {}/{} -j NFLOG "
        "--nflog-group {} --nflog-size {} --nflog-threshold {}\n",
        inChain, confirming, mask, acknowledgementGroup(queue), copiedBytes, copiesTogether);
    // A new connection may reuse the ports of one refused a moment ago, whose conntrack entry
    // lingers: it starts unjudged.
    text += format("-A {} -p tcp -m tcp --syn -j CONNMARK --set-xmark 0x0/{}\n", chain, mask);
    // Only the verdict bits are copied, so marks others set on the packet survive. The next two
    // rules build on this: 0x06000000 is cleared to 0 and goes on towards the queue, while
    // 0x04000000 and 0x08000000 leave the chain at the second.
    text += format("-A {} -j CONNMARK --restore-mark --nfmask {} --ctmask {}\n", chain, mask, mask);
    // A flow to be confirmed is still read.
    text += format("-A {} -m mark --mark {}/{} -j MARK --set-xmark 0x0/{}\n", chain, confirming,
                   mask, mask);
    text += format("-A {} -m mark ! --mark 0x0/{} -j RETURN\n", chain, mask);
    // Only what this machine's clients send is read, never a local server's answers.
    text += format("-A {} -m conntrack --ctdir REPLY -j RETURN\n", chain);
    text += format("-A {} -p udp -m udp --dport 443 {}\n", chain,
                   queueTarget(FirewallRules::datagramQueue(queue)));
    // Only segments with payload reach the daemon, never a bare SYN or acknowledgement (a SYN
    // may carry data: TCP Fast Open). Any port may carry TLS, HTTP or a proxy's CONNECT.
    text += format("-A {} -p tcp -j {}\n", chain, dataChain);
    // The length rules below need the TCP header at a fixed place, so other packets are queued
    // first. 0x45 is IP version 4 with a header of five words; for IPv6 the word at byte 4,
    // shifted and masked, is the next-header field, where 6 means TCP.
    if (family == 4) {
        text += format("-A {} -m u32 ! --u32 \"0>>24=0x45\" {}\n", dataChain, queueTarget(queue));
    } else {
        text += format("-A {} -m u32 ! --u32 \"4>>8&0xFF=6\" {}\n", dataChain, queueTarget(queue));
    }
    // The offset counts 32-bit words in four bits and a TCP header has at least 20 bytes, so 5 to
    // 15 covers each valid size.
    for (int offset = 5; offset <= 15; ++offset) {
        text += payloadRule(family, offset, queue);
    }
    return text + "COMMIT\n";
}

// Acts on the mark a packet has after mangle or the queue. It serves both families unchanged, and
// its chain can share a name with the one in mangle because names are kept per table.
std::string filter() {
    const std::string mask = hex(VerdictMark::mask);
    const std::string blocked = hex(VerdictMark::blocked);
    const std::string confirming = hex(VerdictMark::confirming);
    std::string text = format("*filter\n:{} - [0:0]\n", chain);
    text += format("-I OUTPUT 1 -j {}\n", chain);
    text += format("-A {} -m mark --mark 0x0/{} -j RETURN\n", chain, mask);
    // A verdict is saved only on a connection that has none, so a later packet cannot overwrite a
    // settled one. The exception is the next rule: a connection at 0x06000000 whose packet comes
    // back blocked becomes 0x08000000.
    text += format(
        "-A {} -m connmark --mark 0x0/{} -j CONNMARK --save-mark --nfmask {} "
        "--ctmask {}\n",
        chain, mask, mask, mask);
    text += format(
        "-A {} -m connmark --mark {}/{} -m mark --mark {}/{} -j CONNMARK --set-xmark "
        "{}/{}\n",
        chain, confirming, mask, blocked, mask, blocked, mask);
    // The reset we send back carries the connection's mark too: let it through.
    text += format(
        "-A {} -p tcp -m tcp ! --tcp-flags RST RST -m mark --mark {}/{} "
        "-j REJECT --reject-with tcp-reset\n",
        chain, blocked, mask);
    text += format("-A {} ! -p tcp -m mark --mark {}/{} -j DROP\n", chain, blocked, mask);
    return text + "COMMIT\n";
}

// The other chain names begin with this one, so one prefix test finds them all. A new chain must
// keep the prefix or removal will miss it.
bool ours(std::string_view name) {
    return name.starts_with(chain);
}

}  // namespace

std::string iptables(int family, int queue) {
    return mangle(family, queue) + filter();
}

std::string iptablesRemoval(std::string_view saved) {
    struct Listed {
        std::string name;
        std::vector<std::string> jumps;
        std::set<std::string> chains;
    };
    std::vector<Listed> tables;
    std::istringstream lines{std::string(saved)};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("*")) {
            tables.push_back({line.substr(1), {}, {}});
        } else if (tables.empty()) {
            continue;
        } else if (line.starts_with(":")) {
            const std::string name = line.substr(1, line.find(' ') - 1);
            if (ours(name)) {
                tables.back().chains.insert(name);
            }
        } else if (line.starts_with("-A ")) {
            // Rules inside our own chains go with the flush, so only jumps from other chains need
            // a deletion: "-A OUTPUT -j KESTROVA-FILTER" becomes "-D OUTPUT -j KESTROVA-FILTER". A
            // jump listed twice is deleted twice.
            const std::string owner = line.substr(3, line.find(' ', 3) - 3);
            const auto jump = line.find(" -j ");
            if (!ours(owner) && jump != std::string::npos &&
                ours(std::string_view(line).substr(jump + 4))) {
                tables.back().jumps.push_back("-D " + line.substr(3));
            }
        }
    }
    std::string script;
    for (const auto& found : tables) {
        if (found.jumps.empty() && found.chains.empty()) {
            continue;
        }
        script += "*" + found.name + "\n";
        // A chain can be deleted only when it is empty and nothing jumps to it. So the jumps go
        // first, then all our chains are flushed, since one jumps to another, and only then are
        // they deleted.
        for (const auto& jump : found.jumps) {
            script += jump + "\n";
        }
        for (const auto& name : found.chains) {
            script += "-F " + name + "\n";
        }
        for (const auto& name : found.chains) {
            script += "-X " + name + "\n";
        }
        script += "COMMIT\n";
    }
    return script;
}

std::string nftables(int queue) {
    const std::string mask = hex(VerdictMark::mask);
    const std::string keep = hex(~VerdictMark::mask);
    const std::string queued = format("queue num {} bypass", queue);
    std::string text = format("table inet {} {{\n", table);
    text += "  chain restore {\n    type route hook output priority mangle; policy accept;\n";
    text += format("    tcp flags & (syn | ack) == syn ct mark set ct mark & {}\n", keep);
    // Confirming is not restored here, so packets of such a flow get no verdict from it and still
    // reach the queue. A packet mark of 0x1 on an allowed connection becomes 0x04000001.
    for (const std::uint32_t verdict : {VerdictMark::allowed, VerdictMark::blocked}) {
        text += format("    ct mark & {} == {} meta mark set meta mark & {} | {}\n", mask,
                       hex(verdict), keep, hex(verdict));
    }
    text += format("    meta mark & {} != 0 return\n", mask);
    // Only what this machine's clients send is read, never a local server's answers.
    text += "    ct direction reply return\n";
    text += format("    udp dport 443 queue num {} bypass\n", datagramQueue(queue));
    text += "    meta l4proto tcp jump data\n";
    text += "  }\n  chain data {\n";
    text += format("    meta nfproto ipv4 ip hdrlength != 5 {}\n", queued);
    text += format("    meta nfproto ipv6 ip6 nexthdr != tcp {}\n", queued);
    // ip length counts the IP header and ip6 length does not: with doff 5 the limits are 41 and
    // 21. The two rules above queue what these sums would misjudge, IPv4 options and IPv6
    // extension headers.
    for (int offset = 5; offset <= 15; ++offset) {
        text += format("    meta nfproto ipv4 tcp doff {} ip length >= {} {}\n", offset,
                       20 + offset * 4 + 1, queued);
        text += format("    meta nfproto ipv6 tcp doff {} ip6 length >= {} {}\n", offset,
                       offset * 4 + 1, queued);
    }
    text += "  }\n  chain save {\n    type filter hook output priority filter; policy accept;\n";
    text += format("    meta mark & {} == 0 return\n", mask);
    // The connection's verdict bits are zero when a rule here matches, so an OR is enough to set
    // them. After one match they are no longer zero, and the remaining rules do not apply.
    for (const std::uint32_t verdict :
         {VerdictMark::allowed, VerdictMark::blocked, VerdictMark::confirming}) {
        text += format("    ct mark & {} == 0 meta mark & {} == {} ct mark set ct mark | {}\n",
                       mask, mask, hex(verdict), hex(verdict));
    }
    // Here the old bits must be cleared first: an OR alone would turn 0x06000000 into 0x0E000000
    // instead of 0x08000000.
    text += format("    ct mark & {} == {} meta mark & {} == {} ct mark set ct mark & {} | {}\n",
                   mask, hex(VerdictMark::confirming), mask, hex(VerdictMark::blocked), keep,
                   hex(VerdictMark::blocked));
    text += format(
        "    meta mark & {} == {} meta l4proto tcp tcp flags & rst == 0 reject with tcp reset\n",
        mask, hex(VerdictMark::blocked));
    text += format("    meta mark & {} == {} meta l4proto != tcp drop\n", mask,
                   hex(VerdictMark::blocked));
    // The server's packets of a flow to be confirmed show what it has acknowledged: copies
    // are enough, so its answers are never held.
    text += "  }\n  chain confirm {\n    type filter hook input priority mangle; policy accept;\n";
    text += format(
        "    ct direction reply ct mark & {} == {} meta l4proto tcp log group {} "
        "snaplen {} queue-threshold {}\n",
        mask, hex(VerdictMark::confirming), acknowledgementGroup(queue), copiedBytes,
        copiesTogether);
    return text + "  }\n}\n";
}

std::string nftablesProbe(int queue) {
    return format(
        "table inet {}_probe {{\n  chain probe {{\n    type filter hook output priority 0; "
        "policy accept;\n    meta l4proto udp udp dport 9 queue num {} bypass\n  }}\n}}\n",
        table, queue);
}

}  // namespace FirewallRules

namespace {

// Without --noflush a load would empty the tables it names, other programs' rules included.
std::vector<std::string> restoreCommand(int family) {
    return {family == 4 ? "iptables-restore" : "ip6tables-restore", "--wait", "--noflush"};
}

// The firewall tool that is not there, and the packages that bring one.
std::string missingTool(std::string_view program, std::string_view package,
                        std::string_view other) {
    return format("{} is not installed, so the filter cannot set its firewall rules; install "
                  "the package {} (or {})",
                  program, package, other);
}

void removeIptables() {
    for (const int family : {4, 6}) {
        const auto saved = runCommand({family == 4 ? "iptables-save" : "ip6tables-save"});
        if (!saved.succeeded()) {
            continue;
        }
        const std::string script = FirewallRules::iptablesRemoval(saved.output);
        if (!script.empty()) {
            runCommand(restoreCommand(family), script);
        }
    }
}

// Deleting the table takes its chains and rules with it. The command fails when there is no such
// table, which is normal on a first start, so the result is ignored.
void removeNftables() {
    runCommand({"nft", "delete", "table", "inet", std::string(FirewallRules::table)});
}

}  // namespace

FirewallBackend Firewall::detect() const {
    // nft --check hands the table to the kernel without committing it.
    const auto probe =
        runCommand({"nft", "--check", "-f", "-"}, FirewallRules::nftablesProbe(queue_));
    return probe.succeeded() ? FirewallBackend::nftables : FirewallBackend::iptables;
}

bool Firewall::install(FirewallBackend backend, std::string& error) {
    remove();
    const bool installed =
        backend == FirewallBackend::nftables ? installNftables(error) : installIptables(error);
    // The iptables scripts load one family and one table at a time, so a failure can leave earlier
    // parts active. remove() does not touch `error`, so the reason survives.
    if (!installed) {
        remove();
    }
    return installed;
}

void Firewall::remove() {
    removeNftables();
    removeIptables();
}

std::string Firewall::describe(FirewallBackend backend) const {
    if (backend == FirewallBackend::nftables) {
        return FirewallRules::nftables(queue_);
    }
    return "# IPv4\n" + FirewallRules::iptables(4, queue_) + "# IPv6\n" +
           FirewallRules::iptables(6, queue_);
}

bool Firewall::installIptables(std::string& error) {
    for (const int family : {4, 6}) {
        const auto result =
            runCommand(restoreCommand(family), FirewallRules::iptables(family, queue_));
        if (result.missing) {
            error = missingTool(restoreCommand(family)[0], "iptables", "nftables");
            return false;
        }
        if (!result.succeeded()) {
            error = format("{} failed: {}", restoreCommand(family)[0], result.errors);
            return false;
        }
    }
    return true;
}

bool Firewall::installNftables(std::string& error) {
    // nft loads a script as one transaction, so a refused line leaves none of it in place.
    const auto result = runCommand({"nft", "-f", "-"}, FirewallRules::nftables(queue_));
    if (result.missing) {
        error = missingTool("nft", "nftables", "iptables");
        return false;
    }
    if (!result.succeeded()) {
        error = "nft failed: " + result.errors;
        return false;
    }
    return true;
}

}  // namespace kestrova
