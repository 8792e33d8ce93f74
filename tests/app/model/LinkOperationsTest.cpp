/*
 * Exercises what the application model does for devices joined through a sync folder: joining,
 * leaving, revoking, moving the folder, and sending or taking additions. A test first shapes the
 * stored state and the memory cloud, lets begin make the model over them, calls one operation,
 * then checks the returned sentence against the stored data, the log lines and the enforcer's
 * reasons. Enrolment and other link records live in the defaults store and the cloud, not in the
 * saved state, so they survive a second begin within a test. Hooks are copied when the model is
 * made, so they must be set before begin.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "core/link/LinkFlow.h"

namespace kestrova::app::testing {
namespace {
namespace linkoperationstest {

// Operations return std::nullopt when they went through and a sentence when refused. The tests
// compare the whole sentence, so rewording it in the model means changing it here too.
constexpr const char* anchorDown =
    "The anchor is down. Scan your tag to release it, and then any device can be taken off "
    "the link.";
constexpr const char* notStored =
    "The sync folder did not take the change, so nothing changed. Try again.";

class LinkOperationsTest : public ModelTest {
protected:
    // Making the model may itself log and ask for enforce passes. Both records are emptied
    // afterwards, so later checks see just what the tested call caused.
    void begin(const SharedState& state) {
        make(state);
        clearLog();
        enforcer.reasons.clear();
    }
    // The number serves as both id and sequence, so accepting or declining addition 7 is expected
    // to leave a watermark of 7 for this origin.
    static SharedAddition addition(int n, std::string title) {
        SharedAddition made;
        made.id = uuid(n);
        made.sequence = n;
        made.title = std::move(title);
        made.origin = "ABCDEF1234567890";
        return made;
    }
    static SharedAdditions::Landing landing(int n, std::vector<std::string> hosts, bool withRule,
                                            bool joinsAnchor) {
        SharedAdditions::Landing made;
        made.addition = addition(n, "Videos");
        // Copied here and moved on the next line. The other way round, the addition would be left
        // with a moved-from list.
        made.addition.hosts = hosts;
        made.hosts = std::move(hosts);
        if (withRule) {
            made.rule = rule(60);
        }
        made.joinsAnchor = joinsAnchor;
        return made;
    }
    // Both lists filled, as settling and polling leave them.
    void fillLists() {
        model->setOutgoing({addition(1, "Out")});
        model->setArrivals({landing(2, {"in.example"}, false, false)});
    }
    // Checks counts, not contents: one entry in each list is exactly what fillLists puts there.
    bool listsFilled() const {
        return model->outgoing().size() == 1 && model->arrivals().size() == 1;
    }
};

// Neither leaving nor taking a device off goes through while the Anchor holds, or
// while the cloud does not take the change; the lists and the link stay.
TEST_F(LinkOperationsTest, LeavingAndRevokingAreRefusedWithoutChangingAnything) {
    // Enrolled before begin, so the model is made over defaults that already hold the enrolment.
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    SharedState held;
    held.config.anchor.isAnchored = true;
    begin(held);
    fillLists();

    EXPECT_EQ(model->leaveLink(), anchorDown);
    EXPECT_EQ(model->revokeDevice("PHONE"), anchorDown);
    EXPECT_TRUE(listsFilled());
    EXPECT_TRUE(DeviceLink::isEnrolled(defaults));

    // A new model over a state without the Anchor, so the refusals below can come from the failing
    // cloud alone. The lists belong to the old model and have to be filled again.
    begin(SharedState());
    fillLists();
    clearLog();
    cloud.setFailingWrites(true);
    EXPECT_EQ(model->leaveLink(), notStored);
    EXPECT_EQ(model->revokeDevice("PHONE"), notStored);
    EXPECT_TRUE(listsFilled());
    EXPECT_TRUE(DeviceLink::isEnrolled(defaults));
    EXPECT_TRUE(DeviceLink::roster(*cloudDevice).revoked.empty());
    // Two copies of the line, one for each refused call.
    EXPECT_EQ(messages(), std::vector<std::string>(
                              2, "link: the sync folder did not store the change; nothing changed"));
}

TEST_F(LinkOperationsTest, LeavingAfterATimedAnchorRanOutEmptiesBothLists) {
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    SharedState state;
    state.config.anchor.isAnchored = true;
    // Ended one second ago while isAnchored is still true: the flag alone must not hold the device
    // on the link once the end time has passed.
    state.config.anchor.until = clock.now().adding(-1);
    begin(state);
    fillLists();

    EXPECT_EQ(model->leaveLink(), std::nullopt);

    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_TRUE(model->arrivals().empty());
    // Checked in the stored defaults and in the model's own answer, since the two could drift
    // apart.
    EXPECT_FALSE(DeviceLink::isEnrolled(defaults));
    EXPECT_FALSE(model->isEnrolled());
}

TEST_F(LinkOperationsTest, RevokingWritesTheRevocation) {
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    begin(SharedState());
    // No record for PHONE was ever written to this cloud; the revocation is stored all the same.
    EXPECT_EQ(model->revokeDevice("PHONE"), std::nullopt);
    EXPECT_TRUE(DeviceLink::roster(*cloudDevice).revoked.contains("PHONE"));
}

// The roster lives in the model: a device joining elsewhere shows once the store
// reports the change, and a pass with nothing reported publishes nothing.
TEST_F(LinkOperationsTest, TheRosterFollowsTheStoresChangeEvents) {
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    begin(SharedState());
    // Takes in whatever the enrolment reported before counting starts. The list is still empty
    // afterwards although this device is enrolled, because it holds the other devices.
    model->takeCloudChanges();
    ASSERT_TRUE(model->devices().empty());
    int published = 0;
    QObject::connect(model.get(), &AppModel::devicesChanged, [&] { ++published; });

    // A second device on the same memory cloud. Writing through it, not through cloudDevice, makes
    // the change arrive as one from elsewhere.
    const auto phone = cloud.device();
    const LinkedDevice record{"PHONE", "Pocket", AnchorRecord::Platform::phone, clock.now(),
                              clock.now(), true};
    ASSERT_TRUE(AnchorCloud::write(*phone, "kestrova.device.PHONE", record));
    EXPECT_TRUE(model->devices().empty()) << "nothing read before the store says so";
    model->takeCloudChanges();
    ASSERT_EQ(model->devices(), std::vector<LinkedDevice>{record});
    EXPECT_EQ(model->roster().othersDescription(model->deviceID()), "your Pocket");
    EXPECT_TRUE(model->hasKey());
    EXPECT_EQ(published, 1);

    model->takeCloudChanges();
    EXPECT_EQ(published, 1) << "a quiet pass publishes nothing";
    // A removal is a change like a joining: the list empties and the count goes from 1 to 2.
    ASSERT_TRUE(AnchorCloud::remove(*phone, "kestrova.device.PHONE"));
    model->takeCloudChanges();
    EXPECT_TRUE(model->devices().empty());
    EXPECT_EQ(published, 2);
}

// Choosing the sync folder moves the store and checks the link again; a folder the
// shell cannot use, or no way to move at all, is refused with a reason.
TEST_F(LinkOperationsTest, ChoosingTheSyncFolder) {
    constexpr const char* refused =
        "Kestrova cannot keep its records in that folder. Choose a folder you can write to.";
    begin(SharedState());
    // The fixture's moveCloudFolder is still empty, so this model has no way to move the store. It
    // gives the same sentence as a folder that was turned down.
    EXPECT_FALSE(model->canChooseCloudFolder());
    EXPECT_EQ(model->chooseCloudFolder("/somewhere"), refused);

    std::vector<std::string> moves;
    bool accepts = false;
    // Captures accepts by reference: the model keeps its own copy of this function, and flipping
    // the flag later must still reach it.
    moveCloudFolder = [&](const std::string& folder) {
        moves.push_back(folder);
        if (accepts) {
            cloud.setAvailable(true);
        }
        return accepts;
    };
    cloud.setAvailable(false);
    // The first model was made without the hook, so a new one is needed to pick it up.
    begin(SharedState());
    ASSERT_TRUE(model->canChooseCloudFolder());
    ASSERT_FALSE(model->cloudAvailable());
    EXPECT_EQ(model->chooseCloudFolder("/read-only"), refused);
    EXPECT_FALSE(model->cloudAvailable());
    // Exactly one line: a refused folder does not lead to a link check.
    EXPECT_EQ(messages(), std::vector<std::string>{"sync folder: cannot use /read-only"});

    accepts = true;
    clearLog();
    EXPECT_EQ(model->chooseCloudFolder("/home/me/Synced"), std::nullopt);
    EXPECT_EQ(moves, (std::vector<std::string>{"/read-only", "/home/me/Synced"}));
    EXPECT_TRUE(model->cloudAvailable());
    ASSERT_FALSE(messages().empty());
    // The move is logged first and the check's result last. Searching backwards from position 0
    // can match only at the start, so the last test is a "starts with".
    EXPECT_EQ(messages().front(), "sync folder: now /home/me/Synced");
    EXPECT_EQ(messages().back().rfind("link check: ", 0), 0u);
}

TEST_F(LinkOperationsTest, PreferencesAreSavedOnlyWhenChanged) {
    begin(SharedState());
    const auto before = defaults.data(SharedStore::stateKey);

    model->setLinkPreferences(LinkPreferences());
    // Compares the stored bytes, which would show any difference a needless save made to the
    // document, not just one in the preferences.
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());

    // The order is site, send, accept, as the log line below spells out.
    const LinkPreferences changed{LinkChoice::never, LinkChoice::always, LinkChoice::never};
    model->setLinkPreferences(changed);
    EXPECT_EQ(stored().config.link, changed);
    EXPECT_EQ(model->state().config.link, changed);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"link settings: site never, send always, accept never"});
    EXPECT_TRUE(enforcer.reasons.empty()) << "no enforce pass of its own";
}

TEST_F(LinkOperationsTest, JoiningLogsTheStoredName) {
    begin(SharedState());
    // A name of blanks is replaced by "desk", the name the fixture gives its LinkContext.
    model->enrollDevice("   ");
    EXPECT_EQ(messages().front(), "link: joined as desk") << "the name the enrolment stored";
    EXPECT_TRUE(model->isEnrolled());
}

TEST_F(LinkOperationsTest, JoiningTheCloudDoesNotTakeChangesNothing) {
    begin(SharedState());
    cloud.setFailingWrites(true);
    EXPECT_EQ(model->enrollDevice("desk"), notStored);
    // A join the cloud refused must leave no local enrolment, or this device would count itself in
    // while the others have no record of it.
    EXPECT_FALSE(DeviceLink::isEnrolled(defaults));
    EXPECT_FALSE(model->isEnrolled());
    // Said once, by the screen that asked; the main window's alert stays down.
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "link: could not join; the sync folder did not store this device's record"});
}

TEST_F(LinkOperationsTest, SendingAndDecliningOwnAdditions) {
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    begin(SharedState());
    model->setOutgoing({addition(1, "One"), addition(2, "Two")});

    // The failing send comes first, while both are listed: 2 stay. The later send takes off One
    // and the decline takes off Two, leaving none.
    cloud.setFailingWrites(true);
    model->sendOutgoing(addition(1, "One"));
    EXPECT_EQ(model->outgoing().size(), 2u) << "still owed";
    cloud.setFailingWrites(false);
    model->sendOutgoing(addition(1, "One"));
    model->declineOutgoing(addition(2, "Two"));

    EXPECT_TRUE(model->outgoing().empty());
}

TEST_F(LinkOperationsTest, AcceptingAnArrivalLandsItAndSaysWhatCame) {
    struct Case {
        std::vector<std::string> hosts;
        bool withRule;
        bool joinsAnchor;
        std::string sentence;
    };
    // The number of hosts picks the wording: two give "are" and "They", one gives "is" and "It",
    // and none gives "Nothing new to block" followed by the plural "They". The Anchor and rule
    // sentences are added independently.
    const std::vector<Case> cases = {
        {{"a.example", "b.example"},
         true,
         true,
         "a.example and b.example are in Kestrova now. They are on the Anchor's list here too. "
         "The rule came with it, and can be undone for 15 minutes."},
        {{"a.example"}, false, false, "a.example is in Kestrova now."},
        {{"a.example"},
         false,
         true,
         "a.example is in Kestrova now. It is on the Anchor's list here too."},
        {{}, false, true, "Nothing new to block. They are on the Anchor's list here too."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        begin(SharedState());
        const auto arriving = landing(7, c.hosts, c.withRule, c.joinsAnchor);
        // Addition 6 comes from the same origin and sits ahead of 7. Accepting 7 moves that
        // origin's watermark to 7, yet 6 must stay on offer.
        model->setArrivals({landing(6, {"other.example"}, false, false), arriving});

        EXPECT_EQ(model->acceptArrival(arriving), c.sentence);

        // One target for each host. With no hosts nothing is added, even when the arrival joins
        // the Anchor.
        EXPECT_EQ(stored().config.targets.size(), c.hosts.size());
        ASSERT_EQ(model->arrivals().size(), 1u);
        EXPECT_EQ(model->arrivals()[0].addition.id, uuid(6));
        EXPECT_EQ(DeviceLink::watermarks(defaults).at("ABCDEF1234567890"), 7);
        // The log shortens the origin to its first eight characters: ABCDEF1234567890 becomes
        // ABCDEF12.
        EXPECT_EQ(messages().front(), "link: took Videos from ABCDEF12");
        EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"link arrival"});
        // begin replaces the state but not this key. Left in place, the 7 would let the next round
        // pass its watermark check without the model writing anything.
        defaults.remove(LinkKeys::watermarks);
    }
}

TEST_F(LinkOperationsTest, ADeclinedArrivalIsNeverOfferedAgain) {
    begin(SharedState());
    const auto arriving = landing(7, {"a.example"}, false, false);
    model->setArrivals({arriving});
    const auto before = defaults.data(SharedStore::stateKey);

    model->declineArrival(arriving);

    EXPECT_TRUE(model->arrivals().empty());
    // Declining is remembered by the addition's id as text, next to the watermark. The saved
    // state, the log and the enforcer stay untouched, unlike when an arrival is accepted.
    EXPECT_EQ(DeviceLink::declined(defaults), std::set<std::string>{uuid(7).text()});
    EXPECT_EQ(DeviceLink::watermarks(defaults).at("ABCDEF1234567890"), 7);
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(enforcer.reasons.empty());
}

TEST_F(LinkOperationsTest, CheckingTheLinkLogsItsHeadlineAndDetail) {
    begin(SharedState());
    model->checkLink();
    const auto lines = messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("link check: ")) << lines.back();
    // The dash separates the headline from the detail, so finding it shows that both were logged.
    EXPECT_NE(lines.back().find(" — "), std::string::npos);
}

}  // namespace linkoperationstest
}  // namespace
}  // namespace kestrova::app::testing
