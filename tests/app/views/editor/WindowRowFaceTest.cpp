// What a window row shows beside its times, and the time field's wall-clock readings.
#include <gtest/gtest.h>

#include "app/views/sheetkit/TimeOfDay.h"
#include "app/views/editor/WindowRowFace.h"

namespace kestrova::app {
namespace {
namespace windowrowfacetest {

using Tone = WindowRowFace::Tone;

// An end before the start counts into the next day: 1430 to 10 gives 10 + 1440 - 1430 = 20
// minutes. An equal start and end is zero minutes, not a full day. An end of 1440 still belongs to
// the same day, while an end of 0 after 1380 is next morning. The tone turns at 15 minutes: 14 is
// ember, 15 is muted.
TEST(WindowRowFaceTest, LengthNextMorningAndTone) {
    struct Case {
        const char* name;
        TimeWindow window;
        bool nextMorning;
        const char* duration;
        Tone tone;
    };
    const std::vector<Case> cases = {
        {"09:00 to 09:00", {540, 540}, false, "0 min", Tone::ember},
        {"22:00 to the end of the day", {1320, 1440}, false, "2 h", Tone::muted},
        {"23:50 to 00:10", {1430, 10}, true, "20 min", Tone::ember},
        {"23:00 to 01:00", {1380, 60}, true, "2 h", Tone::muted},
        {"22:00 to 01:00", {1320, 60}, true, "3 h", Tone::muted},
        {"08:00 to 09:45", {480, 585}, false, "1 h 45 min", Tone::muted},
        {"the whole day", {0, 1440}, false, "24 h", Tone::muted},
        {"14 minutes", {600, 614}, false, "14 min", Tone::ember},
        {"15 minutes", {600, 615}, false, "15 min", Tone::muted},
        {"overnight to 00:00 stored as 0", {1380, 0}, true, "1 h", Tone::muted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowRowFace face = WindowRowFace::of(c.window);
        EXPECT_EQ(face.nextMorning, c.nextMorning);
        EXPECT_EQ(face.duration, c.duration);
        EXPECT_EQ(face.durationTone, c.tone);
    }
}

// Zero parts are left out, so 120 reads "2 h", and a negative length is held at "0 min". Hours do
// not roll over into days: 1441 is 24 * 60 + 1 and reads "24 h 1 min".
TEST(WindowRowFaceTest, DurationTexts) {
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {-5, "0 min"}, {0, "0 min"}, {1, "1 min"},       {45, "45 min"}, {59, "59 min"},
        {60, "1 h"},   {120, "2 h"}, {90, "1 h 30 min"}, {1440, "24 h"}, {1441, "24 h 1 min"},
    };
    for (const auto& [minutes, text] : cases) {
        EXPECT_EQ(WindowRowFace::durationText(minutes), text) << minutes;
    }
}

// A reading has no date: the same minute reads the same on any day, clock changes
// included, and midnight stores the start or the end of the day as the field allows.
TEST(TimeOfDayTest, ReadsAndStoresWallClockTimes) {
    struct Case {
        std::int64_t minute;
        TimeOfDay reading;
        // Differs from asEnd just for the reading 00:00, which stores 0 as a start and 1440 as an
        // end.
        std::int64_t asStart;
        std::int64_t asEnd;
    };
    // Minutes outside the day wrap by 1440: -30 becomes 1410, which is 23:30, and 1500 becomes 60,
    // which is 01:00.
    const std::vector<Case> cases = {
        {0, {0, 0}, 0, 1440},        {1440, {0, 0}, 0, 1440},  {1, {0, 1}, 1, 1},
        {150, {2, 30}, 150, 150},    {600, {10, 0}, 600, 600}, {1439, {23, 59}, 1439, 1439},
        {-30, {23, 30}, 1410, 1410}, {1500, {1, 0}, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minute);
        EXPECT_EQ(TimeOfDay::of(c.minute), c.reading);
        // Storing starts from the reading, not from the minute, so 1440 comes back as 0 when the
        // field holds a start.
        EXPECT_EQ(c.reading.minuteOfDay(false), c.asStart);
        EXPECT_EQ(c.reading.minuteOfDay(true), c.asEnd);
    }
}

}  // namespace windowrowfacetest
}  // namespace
}  // namespace kestrova::app
