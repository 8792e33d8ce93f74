/*
 * Checks the messages by which filter rules are stored and read back: their exact JSON, what the
 * decoder refuses, and that the largest rules still fit one frame. Values pass through payload()
 * and decode(), and in the last test also through frame() and a FrameDecoder, as they would over a
 * link.
 */
#include <gtest/gtest.h>

#include "core/filter/FilterConfigurationMessage.h"
#include "core/filter/FilterProtocol.h"

namespace kestrova {
namespace {
namespace filterconfigurationmessagetest {

namespace Configuration = FilterConfigurationMessage;

// The moment 1,800,000,000 seconds is 2027-01-15T08:00:00Z, the text expected for `until` below.
const FilterRules rules{{"a.example", "b.example"}, Date::fromSeconds(1'800'000'000), 4};

TEST(FilterConfigurationMessage, EveryMessageReadsBackAsWritten) {
    const std::vector<Configuration::Message> messages{
        Configuration::SetRules{rules},    Configuration::ReadRules{},
        Configuration::RulesReply{true},   Configuration::RulesReply{false},
        Configuration::StoredRules{rules}, Configuration::StoredRules{std::nullopt},
    };
    // A round trip alone would miss a change made to both halves alike, so the literal texts after
    // this loop pin the format.
    for (const auto& message : messages) {
        EXPECT_EQ(Configuration::decode(Configuration::payload(message)), message)
            << Configuration::payload(message);
    }
    // Having no stored rules is written as an empty object, which keeps it apart from a message
    // that cannot be read.
    EXPECT_EQ(Configuration::payload(Configuration::StoredRules{std::nullopt}),
              "{\"storedRules\":{}}");
    EXPECT_EQ(
        Configuration::payload(Configuration::SetRules{rules}),
        "{\"rules\":{\"hosts\":[\"a.example\",\"b.example\"],\"until\":\"2027-01-15T08:00:00Z\","
        "\"version\":4}}");
}

TEST(FilterConfigurationMessage, UnreadableMessages) {
    // Rules whose document is not readable still ask to store: the daemon answers false.
    EXPECT_EQ(Configuration::decode("{\"rules\":{\"hosts\":[1],\"until\":\"2027-01-15T08:00:00Z\","
                                    "\"version\":1}}"),
              Configuration::Message(Configuration::SetRules{std::nullopt}));
    // Unlike `rules`, a `storedRules` with an incomplete document reads as no message at all,
    // because StoredRules without a value already means that nothing is stored.
    for (const std::string payload :
         {"", "[]", "{}", "{\"hello\":{}}", "{\"readRules\":[]}", "{\"rulesReply\":{\"_0\":1}}",
          "{\"readRules\":{},\"rules\":{}}", "{\"storedRules\":{\"_0\":{\"hosts\":[]}}}"}) {
        EXPECT_EQ(Configuration::decode(payload), std::nullopt) << payload;
    }
}

TEST(FilterConfigurationMessage, TheLargestRulesFitOneFrameEachWay) {
    // The most hosts, each as long as a host name can be, the latest moment, the largest
    // version: what the application publishes and reads back always crosses the link.
    FilterRules largest{{}, Date::fromSeconds(253402300799.0), INT64_MAX};
    for (std::size_t i = 0; i < FilterProtocol::maxRulesHosts; ++i) {
        const std::string number = std::to_string(100000 + i) + ".";
        // Every name comes out at exactly maxHostLength: for "100000." the 7 characters,
        // maxHostLength - 11 letters and the 4 of ".com" add up to it. The number keeps the names
        // distinct.
        largest.hosts.push_back(
            number + std::string(FilterProtocol::maxHostLength - number.size() - 4, 'z') + ".com");
    }
    for (const Configuration::Message& message :
         {Configuration::Message(Configuration::SetRules{largest}),
          Configuration::Message(Configuration::StoredRules{largest})}) {
        const auto frame = FilterProtocol::frame(Configuration::payload(message));
        // Stops here when the payload is over the frame limit, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE(frame);
        FilterProtocol::FrameDecoder decoder;
        const auto payloads = decoder.feed(*frame);
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(Configuration::decode(payloads[0]), message);
    }
}

}  // namespace filterconfigurationmessagetest
}  // namespace
}  // namespace kestrova
