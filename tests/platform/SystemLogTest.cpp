#include <gtest/gtest.h>

#include "platform/linux/SyslogSystemLog.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace systemlogtest {

TEST(MemorySystemLogTest, KeepsLinesWithTheirLevels) {
    MemorySystemLog log;
    log.write(LogLevel::debug, "one");
    log.info("two");
    log.error("three");
    const std::vector<MemorySystemLog::Line> expected = {
        {LogLevel::debug, "one"}, {LogLevel::info, "two"}, {LogLevel::error, "three"}};
    EXPECT_EQ(log.lines(), expected);
}

// A message full of conversions must be written as text; used as the format
// it would read arguments that are not there.
TEST(SyslogSystemLogTest, MessageIsNeverTheFormat) {
    SyslogSystemLog log("kestrova-test");
    log.info("%s%s%s%n%n %x");
    log.error("100% done");
    log.write(LogLevel::debug, "");
}

}  // namespace systemlogtest
}  // namespace
}  // namespace kestrova
