/*
 * Checks a bounded mailbox whose descriptor becomes readable while values wait. The first test
 * posts on one thread and takes on another, then compares order and completeness. The second
 * overfills a small mailbox on a single thread to see which values survive.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <numeric>
#include <thread>

#include "filter/Mailbox.h"

namespace kestrova {
namespace {
namespace mailboxtest {

bool readable(int fd) {
    // A timeout of 0 makes poll() answer at once, so an empty mailbox gives false instead of
    // blocking.
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}

TEST(Mailbox, CarriesEveryValueAcrossThreadsInOrder) {
    constexpr int count = 20000;
    // Room for all 20000 values means a slow taker cannot cause a drop, which the final dropped()
    // check relies on.
    Mailbox<int> mailbox(count);
    std::thread poster([&mailbox] {
        for (int i = 0; i < count; ++i) {
            mailbox.post(i);
        }
    });
    std::vector<int> received;
    while (received.size() < std::size_t{count}) {
        pollfd ready{mailbox.fd(), POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, -1), 1);
        // One wake-up may bring many values, so the loop counts values received and not polls.
        for (const int value : mailbox.take()) {
            received.push_back(value);
        }
    }
    poster.join();
    std::vector<int> expected(count);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(mailbox.dropped(), 0u);
}

TEST(Mailbox, AFullMailboxLetsGoOfItsOldestInsteadOfWaiting) {
    Mailbox<std::string> mailbox(3);
    EXPECT_FALSE(readable(mailbox.fd()));
    for (const char* value : {"a", "b", "c", "d", "e"}) {
        mailbox.post(value);  // nobody takes: the poster goes on all the same
    }
    EXPECT_TRUE(readable(mailbox.fd()));
    // Five posts into room for three: a and b are let go, which makes dropped() 2.
    EXPECT_EQ(mailbox.take(), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(mailbox.dropped(), 2u);
    EXPECT_FALSE(readable(mailbox.fd()));
    EXPECT_TRUE(mailbox.take().empty());
}

}  // namespace mailboxtest
}  // namespace
}  // namespace kestrova
