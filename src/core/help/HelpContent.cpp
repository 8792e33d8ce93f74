/*
 * Builds the text of the help pages. page() takes a topic, looks up its headline and lead in a
 * fixed table, and runs the one builder that lists the page's blocks in reading order. Most of the
 * wording is fixed; the delay, the state of the link, the store folder, the version and the
 * release notes come from the HelpFacts passed in. Nothing is kept between calls, so a page shows
 * the facts as they were when it was built and has to be built again when they change.
 */
#include "core/help/HelpContent.h"

#include <array>
#include <utility>

#include "core/model/Config.h"
#include "core/model/Utility.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::HelpPages {
namespace {

using HelpBlock::Point;
using Blocks = std::vector<HelpBlockItem>;

// The leading 0 is the value the other helpers take as `above`; a section has no say in it. The
// text is taken by value and moved on, so a string put together by the caller is not copied again
// here.
HelpBlockItem section(std::string text) { return {0, HelpBlock::Section{std::move(text)}}; }
// `above` may be left out when the points come straight after a section. delay() passes 10 because
// its tier points follow a paragraph instead.
HelpBlockItem points(std::vector<Point> list, double above = 0) {
    return {above, HelpBlock::Points{std::move(list)}};
}
// There is no default here, since the value depends on what comes before: the pages use 2 for
// prose under a section and 12 for prose that opens a page.
HelpBlockItem prose(std::string text, double above) {
    return {above, HelpBlock::Prose{std::move(text)}};
}
// Notes follow other content, not a section title, and the pages give them values from 8 to 14.
HelpBlockItem note(std::string text, double above) {
    return {above, HelpBlock::Note{std::move(text)}};
}

// The views point at string literals, which live as long as the program, so the table can be
// constexpr. tierPoints() copies them into strings of their own.
struct Tier {
    Utility level;
    std::string_view name;
    std::string_view description;
};
// The order of the rows is the order the tiers are shown in, and the array takes its size from
// them. A level without a row here does not appear in the list on the delay page. Each description
// ends with a full stop because tierPoints() adds another sentence after it.
constexpr std::array tiers{
    Tier{Utility::essential, "Essential", "This computer's own job. Blocking it is the risk."},
    Tier{Utility::useful, "Useful", "Worth having. Nothing breaks if it waits."},
    Tier{Utility::idle, "Idle", "Passes the time."},
    Tier{Utility::hazard, "Hazard", "The reason you installed Kestrova."},
};

// Takes no facts, so its text is the same on every call. The figures in it are written by hand and
// do not follow the rules engine by themselves. Its limits fit together: a night is kept as two
// parts split at midnight, and the 15-minute minimum holds for each part. By that rule 11:50 PM to
// 4:00 AM is too short, with only 10 minutes before midnight, while 11:45 PM to 4:00 AM is long
// enough.
Blocks windows() {
    // The blocks are shown in the order of this list, so a section has to stay directly ahead of
    // the points it introduces. The note comes last because it limits what both sections describe.
    return {
        section("The two limits"),
        points({
            {"A window",
             "The hours an app is allowed, on the days you pick. With no windows at all it is "
             "open all day, up to its budget."},
            {"A budget",
             "Minutes a day. Kestrova counts them itself: a minute is spent while the app or site "
             "is in front of you and you have touched the computer in the last two minutes. It "
             "resets at midnight."},
            {"Together",
             "A 30-minute budget inside an 8:00\u201310:00 PM window is 30 minutes, in that "
             "window. The rest of the evening is closed either way."},
        }),
        section("Writing them"),
        points({
            {"Same every day",
             "On to begin with. Turn it off and each window gets its own strip of weekdays: "
             "midnight on school nights, 2:00 AM on weekends."},
            {"Past midnight",
             "Set 5:00 PM \u2192 4:00 AM and the row is marked +1. Kestrova keeps it as the "
             "evening and the early hours of the next day, and reads it back as the one night "
             "you wrote."},
            {"Visualize windows",
             "The week as a grid. Click a day to see and change just its hours, then apply those "
             "hours to any other days."},
            {"Copying a rule",
             "Use windows from another app pulls one in. Apply these windows to other apps "
             "pushes this one out to as many as you like, each judged on its own."},
        }),
        note("A window must be at least 15 minutes long, and a night that runs past midnight "
             "needs that much on each side of it. A window that overlaps another on the same day "
             "is refused before it can be saved.",
             10),
    };
}

// The saved delay is used twice: the prose names it as the base, and tierPoints() works out what
// it becomes for each tier. Only the points know about the trial. During one the prose still names
// the base delay while the points all give one hour.
Blocks delay(const HelpFacts& facts) {
    // The hour's notice before a change lands is also promised under Notifications in elsewhere().
    // Both are plain text, so a change to one has to be made in the other. The same holds for the
    // statement that a new app's first rule lands at once, which targets() leans on when it says
    // that adding alone enforces nothing.
    return {
        section("The two directions"),
        points({
            {"Applies the moment you save",
             "Shrinking a window, removing one, taking a day off it, lowering a budget, giving "
             "an app its first window, and raising the delay."},
            {"Waits",
             "Extending or adding a window, adding a day to one, raising a budget, removing the "
             "last window, removing an app, and lowering the delay."},
            {"The first rule is free",
             "Adding an app enforces nothing. Its first rule is always tighter than nothing, so "
             "it lands at once."},
        }),
        section("How much it is worth"),
        prose("Each app sits in one of four tiers, set at the bottom of its rule. The tier "
              "scales the delay, because needing your mail back is not the same as needing a "
              "social feed back. Your base delay is " +
                  TimeFormat::delay(facts.loosenDelayHours) + ".",
              2),
        points(tierPoints(facts.loosenDelayHours, facts.isInTrial), 10),
        note("A new app is Useful until you say otherwise. Moving one toward Hazard lengthens "
             "its delay, so it applies now. Moving it toward Essential shortens it, which is "
             "itself a loosening, so it queues behind the delay that app has today.",
             8),
        section("While a change waits"),
        points({
            {"The pending button",
             "The clock in the header carries the count. Each change shows the rule you have "
             "against the one waiting, so what it costs stays readable."},
            {"Cancelling",
             "Any pending change can be taken back until it lands. A notification an hour "
             "beforehand is the reminder that there is still time."},
            {"Lowering the delay",
             "It loosens every app at once, so it waits out the longest delay in play \u2014 the "
             "slowest tier you have set, not the base."},
        }),
        section("The clock"),
        // The count since boot starts again with the computer, and with it the wall clock
        // is trusted afresh: the promise holds only until then.
        prose("Until the computer restarts, moving its clock forward does not buy time. Every "
              "save records the wall clock beside the machine's own count of seconds since it "
              "booted, which no clock setting can change. When the two disagree by more than ten "
              "minutes, every queued loosening is held. Tightening still applies. Setting the "
              "clock back releases them. A restart begins that count again, and from then on "
              "the wall clock is trusted as it stands.",
              2),
    };
}

// Fixed text, with no facts. The example of a host covering its subdomains matches the rule stated
// for FlowRules::match(): a rule for video.example.com takes in m.video.example.com, but a rule
// for m.video.example.com would not take in video.example.com.
Blocks targets() {
    // The closing note sets apart the two ways something leaves this device: the name of a new
    // item with its first rule, which devices() explains in full, and the whole setup as a file,
    // which about() describes. The three texts have to agree on what crosses.
    return {
        section("The two kinds"),
        points({
            {"An app",
             "Any app on this computer, picked by name. Kestrova holds on to its application id, "
             "so the rule follows the app rather than where it happens to sit on disk."},
            {"A website",
             "Type video.example.com and m.video.example.com is covered too: the host and every "
             "subdomain, in every browser Kestrova can read. Sites get budgets here, because "
             "Kestrova counts the time itself."},
        }),
        section("Once it is added"),
        points({
            {"Nothing is enforced yet",
             "Adding is instant and changes nothing at all. Saving the first rule is what starts "
             "it."},
            {"Nicknames",
             "A nickname takes the app's place on the shield card, in the tray menu and on the "
             "widget."},
            {"The other half",
             "Blocking a video site's app while video.example.com stays open is the gap most "
             "people find a week later. Kestrova offers the other side when it recognises one, in "
             "both directions \u2014 including a site whose browser wrapper is installed here as "
             "an app."},
        }),
        note("Rules are per device. A target here is an application id or a host, and the "
             "phone's is an opaque token of its own, so your rules and lists stay on each "
             "device; only the name of something newly added crosses, with its first rule, when "
             "you allow it. Settings > Download my setup moves this computer's setup to another "
             "computer whole.",
             10),
    };
}

// Fixed text that goes from what the user sees to how it works: blocked apps first, then sites,
// then the pass that drives both. The site points build on one another. The add-on covers browsers
// that have it, the filter covers the rest, and the last point gives the filter's limits, so their
// order matters to the reader.
Blocks blocking() {
    // "Once a second" is also in the lead of the stuck page in `headings`, and both are written by
    // hand. The button name "Check browser add-ons now" is repeated in stuck() as well, so
    // renaming it means changing both pages.
    return {
        section("A blocked app"),
        points({
            {"Asked to quit",
             "The moment it launches, or the moment its window closes under it. A floating card "
             "says what was blocked and when it opens next."},
            {"Time to save",
             "An app that has been open a while gets 45 seconds to answer a Save changes? "
             "dialog, counted down on the card, before it is force-quit. One that has only just "
             "launched has nothing to save and goes at once, so relaunching buys nothing."},
        }),
        section("A blocked site"),
        points({
            {"Every browser, not just the front one",
             "Kestrova reads the address of each window's front tab in the browsers the add-on "
             "supports here \u2014 Chromium, Chrome, Brave, Edge, Vivaldi, Opera, Firefox \u2014 "
             "and sends the ones showing a blocked site to its shield page."},
            {"Each browser needs Kestrova's add-on",
             "It is how Kestrova reads that browser while a site has a rule. A browser without "
             "it is not enforced; Settings > Web shows which have it, and Check browser add-ons "
             "now looks again."},
            {"Everywhere else: the web filter",
             "A small system service that sees every connection this computer opens and refuses "
             "the ones to a blocked site, from any app \u2014 a browser without the add-on, a site "
             "installed as a web app, anything that loads a site outside a browser. Those get "
             "the floating card rather than the shield page. Installing it asks for your "
             "password once, and Settings > Web says whether it is on."},
            {"What the filter cannot see",
             "A connection with no name on it. An app that hides the name with Encrypted Client "
             "Hello, or connects to a bare address, gets through the filter; the tab reader "
             "still catches it in the browsers it can read."},
        }),
        section("Underneath"),
        prose("Once a second Kestrova re-derives the whole picture from saved state: which apps "
              "are blocked, which tabs are on a blocked site, and how much of today's budget each "
              "thing has spent. Nothing is remembered between ticks that could drift out of step "
              "with the rules, which is why closing the window or restarting the computer changes "
              "nothing about what is enforced.",
              2),
    };
}

// The facts are used in one place only, the point "Where this computer stands", whose text comes
// from cloudAndPhoneLine(). All the rest is fixed and has to read correctly whether or not this
// computer is linked.
Blocks devices(const HelpFacts& facts) {
    // Opens with prose, not a section, which is why that block asks for 12 where prose under a
    // title asks for 2. One point sends the reader to "Moving a setup across" by its title, so
    // that section has to keep its name and stay further down the page.
    return {
        prose("No account of Kestrova's and no server of Kestrova's: the link rides on your own "
              "sync folder, copied between your devices by a sync tool you choose. Each device "
              "joins from its own Devices screen (Settings > Devices on this computer), and "
              "nothing crosses to or from a device that has not. What there is to manage is the "
              "roster: every device that has joined, by the name given to it, any of which can "
              "be taken off from any other, except while the anchor is down.",
              12),
        section("What crosses"),
        points({
            {"The Anchor's state",
             "Whether it is down, since when, and until when. Kestrova writes it to your own "
             "sync folder; whoever can read that folder can read it."},
            {"This computer's name on the link",
             "The name it joined under and when it was last heard from, so that every device's "
             "roster can show it."},
            {"The names of what you add",
             "If you let it (Settings > Devices, Always, Ask or Never), adding something on this "
             "computer tells the other devices its name, and each blocks what it can find: an "
             "iPhone blocks the site at once and is offered the app in the phone's picker. What "
             "comes the other way lands on this computer as the app if this computer has it, and "
             "the site either way. A first rule follows the name."},
            {"Not the rest of your rules, nor your list",
             "Beyond a new item's first rule, no rule crosses. This computer names an app with "
             "an application id, which means nothing on a phone, and the phone names one with "
             "a token, which means nothing off the phone that minted it. So each device keeps "
             "its own list \u2014 see Moving a setup across below."},
            {"Not your tags",
             "A tag is a physical key, read over NFC. This computer has no reader, so every tag "
             "is paired on an iPhone, and an iPhone is the only place one can be read."},
        }),
        section("Which way it goes"),
        points({
            {"Drop here, and your iPhone locks",
             "Whatever the phone's own Anchor list holds is shielded there too \u2014 its list, "
             "not this one, because the lists cannot travel."},
            {"Drop on the iPhone, and this computer locks",
             "The same, the other way round. Either device can start it."},
            {"Only the phone's tag releases either",
             "With no reader this computer has no key of its own. An anchor dropped here waits "
             "for a scan on your iPhone, and there is no way round that from this side \u2014 "
             "which is the point of it."},
            {"Where this computer stands", cloudAndPhoneLine(facts)},
        }),
        section("When it does not cross"),
        points({
            {"Out of signal",
             "Nothing unlocks by going offline. Each device keeps the state it has and sends "
             "what it wrote when it can reach the sync folder again."},
            {"As long as your sync takes",
             "How long a drop on the phone takes to reach this computer: as long as your sync "
             "tool takes to copy it; Kestrova notices as soon as it lands."},
            {"No sync folder",
             "The Anchor stops at the device it was dropped on, and this computer then refuses "
             "to drop one at all: your tag could not reach it, so the lock would have no key. "
             "The Anchor screen says so rather than letting you find out at the tag."},
        }),
        section("Moving a setup across"),
        prose("Since rules do not cross the link, they travel as a file instead. Settings > Your "
              "setup writes your rules, budgets, tiers and delay as JSON; the other device opens "
              "it and shows you every line before anything happens.",
              2),
        points({
            {"A proposal, never a restore",
             "Every rule in a file goes through the same gate the editor does, so the "
             "tightenings land and the loosenings wait out your delay. A file cannot hand you "
             "back time by going round it."},
            {"A computer's file travels whole",
             "An app here is an application id and a site is an address, and another computer "
             "can look either one up. A file from a phone carries every rule but can only say "
             "what each app was called, because a token cannot travel."},
            {"The Anchor is not in it",
             "Its list is this computer's own and its key is a physical tag, so none of it would "
             "survive the trip. A file that looked like it carried the Anchor would be worse than "
             "one that plainly does not."},
        }),
        section("Turning it off"),
        prose("Settings > Devices takes this computer off the link, or any other device off it "
              "from here. That is refused while the anchor is down, on any device, because taking "
              "one off then would either leave it locked with no key or let it go, and both are "
              "what the Anchor exists to make impossible. Choosing no sync folder, or one your "
              "sync tool no longer copies, stops everything crossing too, and stops this computer "
              "dropping one. Nothing already anchored is released by any of that.",
              2),
    };
}

// Fixed text about what the user meets while the window is closed. The shield card is the same
// floating card that blocking() describes, and the two descriptions should stay in agreement.
Blocks elsewhere() {
    // Two different lead times appear under Notifications: five minutes for a window or budget
    // about to end, and one hour for a queued loosening. They are separate figures, and changing
    // one does not call for changing the other.
    return {
        section("On the screen"),
        points({
            {"The tray icon",
             "Kestrova's hourglass, drawn at the level this moment has reached and redrawn as "
             "the sand moves. Its menu carries the countdown and every app's status."},
            {"The desktop widget",
             "Start Kestrova Status from your applications menu. It reads the same rules the app "
             "does."},
            {"The shield card",
             "The floating card shown when a blocked app is closed: what it was, and when it "
             "opens next."},
        }),
        section("Notifications"),
        points({
            {"Five minutes left",
             "Once when a window is five minutes from closing, and once when a budget is five "
             "minutes from running out."},
            {"Time's up", "When a budget is spent, with the next opening if there is one."},
            {"Around a pending change",
             "One an hour before a queued loosening lands, while you can still cancel it, and "
             "one when it lands."},
        }),
        section("Asking"),
        points({
            {"kestrova status",
             "Kestrova's command for a terminal. It says what is open now and when the next "
             "thing opens, without bringing the window forward. It changes nothing, so it is "
             "always allowed."},
            {"Open at login",
             "On by default, under Settings > Enforcement. Kestrova enforces nothing while it is "
             "not running, so it is meant to be running."},
        }),
    };
}

// Fixed text, ordered from the simplest step to the limits of blocking itself. The settings it
// sends the reader to are named in words, not linked, so a label renamed in the settings has to be
// renamed here too.
Blocks stuck() {
    // The prose and the note are two halves of one explanation: the first says what happens with
    // "Reopen if it is killed" off, the second what happens with it on. Neither is complete alone,
    // so they should be moved or edited together.
    return {
        section("What to try"),
        points({
            {"Re-apply enforcement now",
             "Settings > Diagnostics. Does the whole pass again on demand rather than waiting "
             "for the next tick."},
            {"A site is not blocked",
             "Settings > Web. A browser marked Refused is not enforced; Check browser add-ons "
             "now looks again, and the browser's own extensions page is where a removed add-on "
             "is turned back on. When the web filter says Service switched off, the steps under "
             "Settings > Web bring it back: Install the service, then the password prompt."},
            {"Activity log",
             "Settings > Diagnostics > Activity log. Says what Kestrova has been doing and when, "
             "including every block it applied and every browser it could not read."},
        }),
        section("The one escape"),
        prose("Kestrova blocks by quitting apps and redirecting tabs, so it has to keep running: "
              "Quit is refused while anything is blocked. Killing it (kill, a task manager) while "
              "Reopen if it is killed is off ends enforcement, the way turning off the phone's own "
              "limits does there, and that is said openly here rather than hidden. Logging out "
              "and shutting down are always allowed.",
              2),
        note("With Reopen if it is killed on, a systemd user service opens Kestrova again within "
             "about ten seconds. Killing it still lifts every block; it just buys seconds rather "
             "than an evening.",
             8),
    };
}

// The store folder is shown twice, in the first point and in the build card, just as the facts
// give it. Any shortening, such as the "~" that displayFolder() produces, has to be done before
// the facts are passed in.
Blocks about(const HelpFacts& facts) {
    // The first point ends by referring to "the next point" for what is written to the sync
    // folder, so nothing may be put between those two. The build card has no helper of its own and
    // is spelled out with its leading 0. Its version row goes through version(), so an empty
    // version or build shows as a dash there, not as a gap.
    return {
        section("What stays on this computer"),
        points({
            {"Everything",
             "Your apps, sites, rules and today's minutes live in a store this app and its "
             "widget share, under " +
                 facts.storeFolder +
                 ". None of it is uploaded, and only what the next point names is written to the "
                 "sync folder."},
            {"What goes to the sync folder",
             "The Anchor's state, this computer's name on the link and, when you allow it under "
             "Settings > Devices, the name of each thing you add with its first rule. Your own "
             "sync tool copies that folder; Kestrova sends nothing anywhere itself."},
            {"What Kestrova reads",
             "The name of the app in front, the address of each browser window's front tab, "
             "and, with the web filter on, the name of the site each connection is opened to. "
             "All of it is read to decide one thing \u2014 whether to block. What was blocked is "
             "noted in the activity log on this computer; none of it is sent anywhere."},
            {"Rules are per device",
             "The phone knows an app as an opaque token of its own; this computer knows it as "
             "an application id. Neither means anything to the other, so the two are set up "
             "separately."},
        }),
        section("Your setup"),
        points({
            {"Download my setup",
             "Writes your apps, sites, rules, budgets, tiers and delay to a JSON file. A "
             "computer's target is an application id or a host, so the file is the whole setup "
             "and another computer can take it as it stands."},
            {"Restore from a file",
             "A proposal, not a rewind: you see the whole of it first, and every rule goes "
             "through the same delay the editor does, so anything that loosens waits."},
        }),
        section("This build"),
        {0, HelpBlock::BuildCard{{
                {"Version", version(facts.shortVersion, facts.build)},
                {"Enforced by", "the desktop session, a browser add-on, systemd, a network filter"},
                {"Type", "Bricolage Grotesque, Onest, Geist Mono"},
                {"Kept in", facts.storeFolder},
            }}},
        note("Written in C++ with Qt 6, on the work of others: Qt 6 (LGPL 3), ICU (Unicode "
             "licence), SQLite (public domain), nlohmann-json (MIT) and, in the web filter "
             "service, libnetfilter-queue (GPL 2 or later) and libmnl (LGPL 2.1 or later). The "
             "three faces are used under the SIL Open Font License. The symbols are Lucide's, "
             "under the ISC licence.",
             8),
    };
}

// Lists the releases that concern this platform. The lead above them is made separately by
// whatsNewLead(), and both derive the running version from facts.shortVersion in the same way, so
// the lead and the list speak of the same version.
Blocks whatsNew(const HelpFacts& facts) {
    // The filtered list is a local that is not const, so that it can be moved into the block below
    // without copying every release.
    auto releases = ReleaseNotes::filter(facts.releases, ReleaseNotes::thisPlatform);
    // Tested before the move, while the list still holds its entries. With nothing to show, the
    // page becomes a single paragraph that still tells the reader where the notes can be found,
    // and the closing note is left out because it would repeat the address.
    if (releases.empty()) {
        return {prose("The notes for this build could not be read. They are also at " +
                          facts.releaseNotesAddress + ".",
                      12)};
    }
    // As in about(), a block without a helper is written out in full. It carries the running
    // version beside the releases, since the list alone does not say which entry is the one in
    // use.
    return {
        {0, HelpBlock::Releases{std::move(releases),
                                ReleaseNotes::bundleVersion(facts.shortVersion)}},
        note("The Linux app is built from source, not distributed through an app store. The "
             "same notes are at " +
                 facts.releaseNotesAddress + ".",
             14),
    };
}

// Holds views of literals, like Tier, so the table costs nothing to build. page() turns them into
// strings, which lets the returned page stand apart from the table.
struct Heading {
    HelpTopic topic;
    std::string_view headline;
    std::string_view lead;
};
// page() finds a row by the number of its topic and does not search, so the rows must stand in the
// order of the HelpTopic values, with none left out. Swapping two rows would put each headline
// over the other's page. The lead of the last row is never shown, because page() replaces it with
// whatsNewLead().
constexpr std::array headings{
    Heading{HelpTopic::windows, "Hours and minutes",
            "Every app and site you add gets a daily budget and, if you want, the hours it is "
            "allowed. Whichever runs out first closes it until the next opening."},
    Heading{HelpTopic::delay, "Tighter now, looser later",
            "Kestrova has no unblock button. What it has instead is a delay. Anything that gives "
            "you back time waits it out, and you can cancel it while it does."},
    Heading{HelpTopic::targets, "What Kestrova can hold",
            "The + button asks Application or Website. An app is any app on this computer; a "
            "website is an address you type."},
    Heading{HelpTopic::blocking, "No screen-time service here",
            "Linux has no screen-time service, so nothing here can ask the system to shield an "
            "app. Kestrova shares the phone's rules engine and does the blocking itself."},
    Heading{HelpTopic::devices, "One Anchor, both devices",
            "Kestrova on this computer and Kestrova on your iPhone share one Anchor. Each device "
            "joins the link from its own Devices screen, and from then on a sync folder both can "
            "reach carries it."},
    Heading{HelpTopic::elsewhere, "Where Kestrova shows up",
            "The window is where rules are written. Almost everything else happens while it is "
            "closed."},
    Heading{HelpTopic::stuck, "When a block will not lift",
            "Kestrova re-derives every block from saved state once a second, so drift is rare "
            "and short. If something still looks wrong:"},
    Heading{HelpTopic::about, "About Kestrova",
            "A personal app blocker with no unblock button. It has no account, no server and no "
            "analytics. What it writes off this computer goes only to your own sync folder: the "
            "Anchor's state, so the iPhone and the computer lock together, this computer's name "
            "on the link and, when you allow it, the names of what you add with their first "
            "rule."},
    Heading{HelpTopic::whatsNew, "What changed", ""},
};

}  // namespace

// Names the first thing that keeps the anchor from being dropped here, or says that it works. The
// checks run from the folder to the link to the phone, and each text takes it that the earlier
// checks passed. With no folder and no phone, for example, only the folder is mentioned, and the
// phone comes up once the folder is set. devices() uses this above its definition, so it depends
// on the declaration in the header.
std::string cloudAndPhoneLine(const HelpFacts& facts) {
    // The folder comes first because the link is carried by it: joining, or adding a phone, would
    // not help while it cannot be reached.
    if (!facts.cloudAvailable) {
        return "Right now Kestrova cannot reach the sync folder, so this computer will not drop "
               "the anchor at all. Choose a sync folder under Settings > Devices.";
    }
    // The folder can be reached from here on, so what is left to ask of this computer is that it
    // joins.
    if (!facts.isEnrolled) {
        return "This computer is not on the link, so Drop anchor is refused here and nothing "
               "crosses either way. Settings > Devices puts it on.";
    }
    // Only now can the text say outright that this computer is on the link. What is missing is a
    // phone, whose tag is the only thing that releases an anchor.
    if (!facts.hasKey) {
        return "This computer is on the link, but no iPhone is, so Drop anchor is refused here: "
               "only an iPhone's tag could release it. Link your iPhone from its own Devices "
               "screen and this computer can drop whenever you like.";
    }
    // All three conditions hold. The sentence still explains why the phone is needed, so that a
    // later refusal does not come as a surprise.
    return "This computer and an iPhone are both on the link, so Drop anchor works here. Without "
           "the iPhone it is refused, because a computer that locked itself with no phone to "
           "unlock it would be a lock with nothing to open it.";
}

// Gives one point for each row of `tiers`, in the same order, with the tier's description and the
// wait it leads to. The hours are worked out on each call, so the page follows the delay it is
// given.
std::vector<HelpBlock::Point> tierPoints(std::int64_t loosenDelayHours, bool isInTrial) {
    // A scratch Config, used only to reach fullDelayHours(). Just the delay is set and the rest
    // stays at its defaults; the user's saved settings are neither read nor changed.
    Config config;
    config.loosenDelayHours = loosenDelayHours;
    std::vector<HelpBlock::Point> result;
    for (const Tier& tier : tiers) {
        // A trial overrides the scaling altogether. With a base of 24 hours, Essential and Hazard
        // both show one hour while it lasts; outside it the base is scaled by the tier's level.
        const std::int64_t hours = isInTrial ? 1 : config.fullDelayHours(tier.level);
        // The space before "Waits" joins two full sentences, so the Idle row reads "Passes the
        // time. Waits ..." followed by the delay in words and a full stop.
        result.push_back({std::string(tier.name), std::string(tier.description) + " Waits " +
                                                      TimeFormat::delay(hours) + "."});
    }
    return result;
}

// Writes the version with the build in brackets: "1.4" and "210" give "1.4 (210)". Both views are
// copied into the result, so they need to last only for the call.
std::string version(std::string_view shortVersion, std::string_view build) {
    const auto shown = [](std::string_view text) {
        return text.empty() ? std::string("\u2014") : std::string(text);
    };
    return shown(shortVersion) + " (" + shown(build) + ")";
}

// Asks for the release with the same three arguments as whatsNewLead(), so both settle on the same
// one. The result may be empty, and callers have to allow for a running version that has no notes
// for this platform.
std::optional<ReleaseNotes::Release> currentRelease(const HelpFacts& facts) {
    return ReleaseNotes::current(facts.releases, ReleaseNotes::thisPlatform,
                                 ReleaseNotes::bundleVersion(facts.shortVersion));
}

namespace {

// A headline is written as a title, most often without a full stop; in the lead it is
// a sentence of its own, so it ends with one.
std::string asSentence(const std::string& headline) {
    // The endings are compared as strings, not as single characters, because the ellipsis takes
    // several bytes in UTF-8. A headline that already ends in one of them is returned as it is, so
    // "Ready?" does not become "Ready?.".
    for (std::string_view end : {".", "!", "?", "\u2026"}) {
        if (headline.ends_with(end)) {
            return headline;
        }
    }
    // "Faster start" becomes "Faster start.". An empty headline stays empty, or the lead would
    // show a full stop on its own.
    return headline.empty() ? headline : headline + ".";
}

}  // namespace

// Picks the most exact statement the notes allow: the running release with its headline, then a
// release that did not touch this platform, then a general line. The order matters, since the
// second text is true only once the first lookup has found nothing.
std::string whatsNewLead(const HelpFacts& facts) {
    // Worked out once and used for both lookups, so they cannot disagree about which version is
    // running.
    const auto running = ReleaseNotes::bundleVersion(facts.shortVersion);
    if (const auto release =
            ReleaseNotes::current(facts.releases, ReleaseNotes::thisPlatform, running)) {
        return "You are on " + release->version + ". " + asSentence(release->headline) +
               " Every version is below, newest first.";
    }
    // This lookup takes no platform. A release found here after the first lookup failed is one
    // known to the notes but not listed for this platform, which is what lets the text say that it
    // changed nothing on this computer.
    if (const auto release = ReleaseNotes::bundleRelease(facts.releases, running)) {
        return "You are on " + release->version +
               ", which changed nothing on this computer. Every version is below, newest first.";
    }
    // The running version matches no release, so the lead names none and claims nothing about it.
    return "Each version of Kestrova, newest first, and what it changed on this computer.";
}

// Shortens a path under the home folder for display: with home "/home/user/", the folder
// "/home/user/data" is shown as "~/data". It works on the text alone and never looks at the disk,
// so links and ".." are not resolved. A path outside home comes back unchanged.
std::string displayFolder(std::string_view folder, std::string_view home) {
    // Trailing slashes are dropped so that the slash test below looks at the right character. The
    // size check leaves a home of "/" as it is and does not reduce it to nothing.
    while (home.size() > 1 && home.ends_with('/')) {
        home.remove_suffix(1);
    }
    // Without this, an empty home would count as the start of any path, and "/var/data" would be
    // shown as "~/var/data". A home of "/" is left alone too, so the root folder is not shown as
    // "~".
    if (home.empty() || home == "/") {
        return std::string(folder);
    }
    // Home itself is handled here because the test below needs at least one more character.
    // Written with a slash at its end, it fails this test and comes out of the next one as "~/".
    if (folder == home) {
        return "~";
    }
    // A shared beginning is not enough: "/home/user2/data" starts with "/home/user" but lies
    // outside it, and the slash test turns it away. The length is compared first so that the index
    // stays inside the view.
    if (folder.starts_with(home) && folder.size() > home.size() && folder[home.size()] == '/') {
        // Appended, not prefixed: GCC 12 misreads a prefix insert as an overlapping copy.
        std::string shown = "~";
        // The part after home keeps its leading slash, so no separator is added.
        shown.append(folder.substr(home.size()));
        return shown;
    }
    return std::string(folder);
}

// The way in for a whole page: the heading comes from the table, the blocks from the topic's
// builder. The result owns all its text, so it can outlive the facts it was made from.
HelpPageContent page(HelpTopic topic, const HelpFacts& facts) {
    // The topic's number is the index, with no range check, so a new topic needs its row in
    // `headings` before it can be asked for.
    const Heading& heading = headings[std::size_t(topic)];
    // The blocks start out empty and are filled by the switch; a topic without a case would give a
    // page with a heading and nothing under it.
    HelpPageContent content{std::string(heading.headline), std::string(heading.lead), {}};
    // There is no default case, which lets a compiler warn when a new topic is not handled. Only
    // the delay, devices, about and whatsNew pages take the facts; the others are the same for
    // everyone.
    switch (topic) {
        case HelpTopic::windows:
            content.blocks = windows();
            break;
        case HelpTopic::delay:
            content.blocks = delay(facts);
            break;
        case HelpTopic::targets:
            content.blocks = targets();
            break;
        case HelpTopic::blocking:
            content.blocks = blocking();
            break;
        case HelpTopic::devices:
            content.blocks = devices(facts);
            break;
        case HelpTopic::elsewhere:
            content.blocks = elsewhere();
            break;
        case HelpTopic::stuck:
            content.blocks = stuck();
            break;
        case HelpTopic::about:
            content.blocks = about(facts);
            break;
        case HelpTopic::whatsNew:
            // Replaces the lead copied from the table, since this one depends on the running
            // version and cannot be a constant.
            content.lead = whatsNewLead(facts);
            content.blocks = whatsNew(facts);
            break;
    }
    return content;
}

}  // namespace kestrova::HelpPages
