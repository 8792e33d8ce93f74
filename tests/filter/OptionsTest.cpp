/*
 * Holds the daemon's help text and its command line parser to each other, and pins the wording of
 * refusals. The first test keeps one table of flags with sample values and compares it with the
 * help in both directions, so an option added on one side alone makes it fail. The second feeds
 * bad arguments and compares the error text exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "filter/Options.h"

namespace kestrova {
namespace {
namespace optionstest {

// The help names every option the daemon takes, and takes every option it names.
TEST(Options, TheHelpNamesWhatTheCommandLineTakes) {
    const std::string help = usage();
    // An empty value marks a flag that stands alone. A new option needs a row here as well as a
    // line in the help.
    const std::vector<std::pair<std::string, std::string>> taken{{"--queue", "7391"},
                                                                 {"--socket", "/tmp/link.sock"},
                                                                 {"--state", "/tmp/state"},
                                                                 {"--uid", "1000"},
                                                                 {"--app", "/usr/bin/kestrova"},
                                                                 {"--backend", "iptables"},
                                                                 {"--print-rules", ""},
                                                                 {"--version", ""},
                                                                 {"--help", ""},
                                                                 {"-h", ""}};
    for (const auto& [flag, value] : taken) {
        bool named = false;
        for (const std::string before : {"  ", ", "}) {
            for (const std::string after : {" ", ","}) {
                // The characters around the flag must match too. Otherwise "-h" would count as
                // named merely because "--help" contains it.
                named = named || help.find(before + flag + after) != std::string::npos;
            }
        }
        EXPECT_TRUE(named) << flag;
        // Each flag is parsed by itself, so none may depend on another being present.
        std::vector<std::string> arguments{flag};
        if (!value.empty()) {
            arguments.push_back(value);
        }
        std::string error;
        EXPECT_TRUE(parseOptions(arguments, error)) << flag << ": " << error;
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -")) {
            continue;
        }
        // Takes the text from column 2 up to the first space or comma: "  --queue N" has its space
        // at 9, and 9 - 2 gives the 7 characters of "--queue". Only the first flag on a line is
        // checked this way.
        const std::string flag = line.substr(2, line.find_first_of(" ,", 2) - 2);
        EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [&flag](const auto& each) {
            return each.first == flag;
        })) << flag;
    }
}

TEST(Options, WrongValuesAreRefusedWithTheReason) {
    // 65536 is the first number past the range and -1 the last before it. "--socket" stands alone
    // to show the missing value.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--queue", "65536"}, "--queue takes a number from 0 to 65535"},
        {{"--queue", "-1"}, "--queue takes a number from 0 to 65535"},
        {{"--uid", "alice"}, "--uid takes a numeric user id"},
        {{"--backend", "ufw"}, "--backend takes nftables or iptables"},
        {{"--socket"}, "--socket needs a value"},
        {{"--color", "red"}, "unknown argument --color"},
    };
    for (const auto& [arguments, expected] : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(arguments, error)) << expected;
        EXPECT_EQ(error, expected);
    }
}

}  // namespace optionstest
}  // namespace
}  // namespace kestrova
