/*
 * Turns the command line into an Options value and holds the help text. parseOptions() walks the
 * arguments once, taking switches alone and other flags together with the argument after them, and
 * stops at the first mistake with a message in `error`. It only records what was asked for; acting
 * on help, version or rule printing is left to the caller.
 */
#include "filter/Options.h"

#include <charconv>

#include "core/filter/FilterProtocol.h"

namespace kestrova {

namespace {

// Accepts the text only if all of it is a number that fits the type: "73x" stops before the end,
// and an empty text or one out of range gives an error.
template <typename Number>
bool number(const std::string& text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The default queue and state folder are written out in this text, so a change to those defaults
// has to be made here too. The socket and application paths are put in from their definitions.
std::string usage() {
    return "usage: kestrova-filter [--queue N] [--socket PATH] [--state FOLDER] [--uid UID]\n"
           "                       [--app PATH] [--backend nftables|iptables] [--print-rules]\n"
           "                       [--version]\n"
           "Refuses this machine's connections to the hosts the application's rules block.\n"
           "Runs as root, installs its firewall rules at start and removes them at stop.\n"
           "  --queue N          netfilter queue (0 to 65535, default 7300) that gets the\n"
           "                     first outbound TCP segments with data of every new\n"
           "                     connection; UDP datagrams to port 443 go to queue N+1 (0 after\n"
           "                     65535), and copies of the servers' answers on connections\n"
           "                     still to be confirmed to netfilter log group N\n"
           "  --socket PATH      Unix socket the application sends rules through and hears\n"
           "                     refusals on (default /run/" +
           FilterProtocol::serviceName() +
           ".sock)\n"
           "  --state FOLDER     folder the last accepted rules are kept in, readable by root\n"
           "                     only (default /var/lib/kestrova-filter)\n"
           "  --uid UID          numeric id of the only user whose application may use the\n"
           "                     socket (default: none, so no application may)\n"
           "  --app PATH         the only executable that may use the socket (default\n"
           "                     " +
           std::string(InstalledPaths::application) +
           ")\n"
           "  --backend NAME     install the firewall rules with nftables or iptables\n"
           "                     (default: nftables when the kernel has its queue expression,\n"
           "                     iptables otherwise)\n"
           "  --print-rules      print the nftables and iptables rules for queue N and quit\n"
           "  --version          print the version and quit\n"
           "  --help, -h         print this text and quit\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    // Built the same way as in usage(), so the help shows the default really used.
    options.socket = "/run/" + FilterProtocol::serviceName() + ".sock";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after a switch, so a mistake further along still fails the whole
            // command line.
            options.help = true;
            continue;
        }
        if (flag == "--version") {
            options.version = true;
            continue;
        }
        if (flag == "--print-rules") {
            options.printRules = true;
            continue;
        }
        // Reached by an argument that is no switch and comes last: "--queue" is told it needs a
        // value, while a bare "foo" is called unknown.
        if (i + 1 >= arguments.size()) {
            error = flag.starts_with("--") ? flag + " needs a value" : "unknown argument " + flag;
            return std::nullopt;
        }
        // The next argument is taken whatever it looks like, so "--socket --help" sets the path to
        // "--help". When a flag is repeated, the last value wins.
        const std::string& value = arguments[++i];
        if (flag == "--queue") {
            if (!number(value, options.queue)) {
                error = "--queue takes a number from 0 to 65535";
                return std::nullopt;
            }
        } else if (flag == "--socket") {
            options.socket = value;
        } else if (flag == "--state") {
            options.state = value;
        } else if (flag == "--uid") {
            // Parsed into a local first, so options.uid is set only from a valid number.
            uid_t uid = 0;
            if (!number(value, uid)) {
                error = "--uid takes a numeric user id";
                return std::nullopt;
            }
            options.uid = uid;
        } else if (flag == "--app") {
            options.application = value;
        } else if (flag == "--backend") {
            // Checked here so that a misspelt name stops the parse instead of being stored.
            if (value != "nftables" && value != "iptables") {
                error = "--backend takes nftables or iptables";
                return std::nullopt;
            }
            options.backend = value;
        } else {
            error = "unknown argument " + flag;
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace kestrova
