/*
 * Checks the English wording that StatusSpeech builds from lists of names and from a
 * Policy::Summary. Each summary is filled in by hand, so no policy is evaluated here, and it goes
 * to the sentence function with a has-targets flag, a fixed now and a fixed calendar. Expected
 * times come from TimeFormat with that same calendar, so the cases pin the words around a time and
 * not how the time itself is written.
 */
#include <gtest/gtest.h>

#include "core/intents/StatusSpeech.h"
#include "core/policy/TargetStatus.h"
#include "core/policy/TimeFormat.h"

namespace kestrova {
namespace {
namespace statusspeechtest {

const Calendar us("America/New_York", "en_US");
const Date now{1772478000};  // Monday 2 March 2026, 2:00 PM in New York
// Plain second offsets work because no clock change falls in between: 2 PM plus 2 hours is 4 PM,
// and plus 19 hours is 9 AM on Tuesday.
const Date fourPM{now.secondsSince1970 + 2 * 3600};
const Date tomorrowNine{now.secondsSince1970 + 19 * 3600};

std::string at(Date moment) {
    return TimeFormat::clock(moment, us);
}

// Up to three names are spelled out, with no comma before "and". From four on, only the count is
// given, which keeps the sentence short.
TEST(StatusSpeech, NamesAsProse) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"Chess"}, "Chess"},
        {{"Chess", "Mail"}, "Chess and Mail"},
        {{"Chess", "Mail", "News"}, "Chess, Mail and News"},
        {{"A", "B", "C", "D"}, "4 things"},
    };
    for (const auto& [list, text] : cases) {
        EXPECT_EQ(StatusSpeech::names(list), text);
    }
}

TEST(StatusSpeech, Sentences) {
    struct Case {
        const char* name;
        Policy::Summary summary;
        bool hasTargets;
        std::string sentence;
    };
    Policy::Summary twoOpen;
    twoOpen.openNames = {"Chess", "Mail"};
    twoOpen.openUntil = fourPM;
    Policy::Summary openAndAllDay;
    openAndAllDay.openNames = {"Chess"};
    openAndAllDay.openUntil = fourPM;
    openAndAllDay.allDayNames = {"News"};
    Policy::Summary fiveOpen;
    fiveOpen.openNames = {"A", "B", "C", "D", "E"};
    fiveOpen.openUntil = fourPM;
    Policy::Summary opensTomorrow;
    opensTomorrow.nextOpenAt = tomorrowNine;
    opensTomorrow.nextOpenNames = {"Chess"};
    Policy::Summary twoOpenTomorrow = opensTomorrow;
    twoOpenTomorrow.nextOpenNames = {"Chess", "Mail"};
    // With anchorsEverything set, anchoredCount is read as the number of exceptions, hence
    // "everything except 1 thing". In threeHeld the flag is not set and the same field counts what
    // is held.
    Policy::Summary everythingButOne;
    everythingButOne.isAnchored = true;
    everythingButOne.anchorsEverything = true;
    everythingButOne.anchoredCount = 1;
    everythingButOne.pendingCount = 1;
    Policy::Summary everything;
    everything.isAnchored = true;
    everything.anchorsEverything = true;
    Policy::Summary threeHeld;
    threeHeld.isAnchored = true;
    threeHeld.anchoredCount = 3;
    threeHeld.pendingCount = 2;
    // Anchored, but with no count and no anchorsEverything, so the anchored sentence is left out
    // altogether.
    Policy::Summary downButEmpty;
    downButEmpty.isAnchored = true;

    // The day offset and minute here must name the same moment as tomorrowNine, which the
    // summaries hold as an absolute date.
    const std::string tomorrow = TimeFormat::nextOpen(NextOpen{9 * 60, 1}, now, us);
    const Case cases[] = {
        {"empty", {}, false, "Nothing is in Kestrova yet."},
        {"nothing open", {}, true, "Nothing is open."},
        {"two open until the same moment", twoOpen, true,
         "Chess and Mail are open until " + at(fourPM) + "."},
        {"a window and an all-day budget", openAndAllDay, true,
         "Chess is open until " + at(fourPM) + ", and News is open all day."},
        {"five open", fiveOpen, true, "5 things are open until " + at(fourPM) + "."},
        {"one opens tomorrow", opensTomorrow, true,
         "Nothing is open. Chess opens " + tomorrow + "."},
        {"two open tomorrow", twoOpenTomorrow, true,
         "Nothing is open. Chess and Mail open " + tomorrow + "."},
        {"everything but one, one change waiting", everythingButOne, true,
         "Anchored: everything except 1 thing is locked until you scan your tag. Nothing is "
         "open. 1 change is still waiting out the delay."},
        {"no targets but the Anchor over everything", everything, false,
         "Anchored: everything is locked until you scan your tag. Nothing is open."},
        {"three held, two changes waiting", threeHeld, true,
         "Anchored: 3 things locked until you scan your tag. Nothing is open. 2 changes are "
         "still waiting out the delay."},
        {"anchored holding nothing counted", downButEmpty, true, "Nothing is open."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(StatusSpeech::sentence(item.summary, item.hasTargets, now, us), item.sentence);
    }
}

}  // namespace statusspeechtest
}  // namespace
}  // namespace kestrova
