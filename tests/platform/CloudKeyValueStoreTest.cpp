#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>

#include "StalledMount.h"
#include "TestSupport.h"
#include "platform/linux/FolderCloudKeyValueStore.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace cloudkeyvaluestoretest {

using test::TemporaryFolder;

// Polls the store, as its owner does, until `seen` holds; the changes taken on the way.
std::vector<CloudChange> takeUntil(CloudKeyValueStore& store, const std::function<bool()>& seen) {
    std::vector<CloudChange> taken;
    const bool came = test::eventually([&] {
        for (auto& change : store.takeChanges())
            taken.push_back(std::move(change));
        return seen();
    });
    EXPECT_TRUE(came) << "the store never brought what was awaited";
    return taken;
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two devices on one account, for either backend.
struct Pair {
    std::function<void()> keepAlive;
    std::unique_ptr<CloudKeyValueStore> first;
    std::unique_ptr<CloudKeyValueStore> second;
};

struct Backend {
    const char* name;
    std::function<Pair(const std::filesystem::path&)> make;
};

const Backend backends[] = {
    {"memory",
     [](const std::filesystem::path&) {
         auto cloud = std::make_shared<MemoryCloud>();
         return Pair{[cloud] {}, cloud->device(), cloud->device()};
     }},
    {"folder",
     [](const std::filesystem::path& folder) {
         return Pair{[] {}, std::make_unique<FolderCloudKeyValueStore>(folder),
                     std::make_unique<FolderCloudKeyValueStore>(folder)};
     }},
};

TEST(CloudKeyValueStore, TypedValuesPrefixesAndChangesOnEveryBackend) {
    for (const auto& backend : backends) {
        SCOPED_TRACE(backend.name);
        TemporaryFolder folder;
        auto pair = backend.make(folder.path() / "cloud");
        auto& a = *pair.first;
        auto& b = *pair.second;
        EXPECT_TRUE(a.isAvailable());

        const std::pair<const char*, CloudValue> values[] = {
            {"kestrova.anchor.v1", Bytes{'{', '}', '\n', 0}},
            {"kestrova.text", std::string("line\nnext")},
            {"kestrova.flag", true},
            {"kestrova.count", std::int64_t{-42}},
            {"kestrova.ratio", 0.1},
        };
        for (const auto& [key, value] : values)
            EXPECT_TRUE(a.set(key, value));
        EXPECT_TRUE(a.set("kestrova.device.B", std::int64_t{1}));
        EXPECT_TRUE(a.set("kestrova.device.A", std::int64_t{1}));
        EXPECT_TRUE(a.set("x.kestrova.device.C", std::int64_t{1}));
        // The writer reads its own writes at once; the other device once it has polled.
        EXPECT_EQ(a.value("kestrova.ratio"), CloudValue(0.1));
        const auto seen = takeUntil(b, [&] { return b.keys("kestrova.device.").size() == 2; });
        for (const auto& [key, value] : values)
            EXPECT_EQ(b.value(key), value) << key;
        EXPECT_EQ(b.data("kestrova.text"), std::nullopt);  // another type reads as absent
        EXPECT_EQ(b.string("kestrova.never"), std::nullopt);
        EXPECT_EQ(b.keys("kestrova.device."),
                  (std::vector<std::string>{"kestrova.device.A", "kestrova.device.B"}));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front().reason, std::int64_t{0});

        // The writer is never told of its own writes; the other device's are news.
        EXPECT_TRUE(b.remove("kestrova.flag"));
        EXPECT_TRUE(b.remove("kestrova.flag"));  // already gone
        const auto removed = takeUntil(a, [&] { return !a.value("kestrova.flag"); });
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0].keys, std::vector<std::string>{"kestrova.flag"});
    }
}

TEST(MemoryCloud, AccountChangeAvailabilityAndFailingWrites) {
    MemoryCloud cloud;
    auto a = cloud.device();
    a->set("kestrova.k", true);
    cloud.changeAccount();
    auto changes = a->takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].reason, std::int64_t{3});
    EXPECT_EQ(a->value("kestrova.k"), std::nullopt);

    cloud.setFailingWrites(true);
    EXPECT_FALSE(a->set("kestrova.k", true));
    EXPECT_EQ(a->value("kestrova.k"), std::nullopt);
    cloud.setAvailable(false);
    EXPECT_FALSE(a->isAvailable());
    EXPECT_FALSE(a->synchronize());
}

TEST(FolderCloudKeyValueStore, KeysNeverLeaveTheFolder) {
    TemporaryFolder folder;
    auto root = folder.path() / "cloud";
    FolderCloudKeyValueStore store(root);
    const char* keys[] = {"../escape",   "..",      ".",    "a/b",
                          "/etc/passwd", ".hidden", "k%41", "späce key"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        auto name = FolderCloudKeyValueStore::fileName(key);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.front(), '.');
        EXPECT_EQ(FolderCloudKeyValueStore::keyFromFileName(name), std::string(key));
        EXPECT_TRUE(store.set(key, std::string(key)));
        EXPECT_EQ(store.string(key), std::string(key));
    }
    // Another store reads them back from the folder once they are written.
    ASSERT_TRUE(test::eventually([&] {
        return std::filesystem::exists(root / FolderCloudKeyValueStore::fileName("späce key"));
    }));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "escape.value"));
    const FolderCloudKeyValueStore again(root);
    EXPECT_EQ(again.allKeys().size(), std::size(keys));
}

TEST(FolderCloudKeyValueStore, IgnoresFilesOtherToolsLeave) {
    TemporaryFolder folder;
    FolderCloudKeyValueStore store(folder.path());
    store.set("kestrova.device.A", std::int64_t{1});
    const char* strays[] = {
        ".kestrova.device.B.value.XyZ12a",         // our own temporary file
        ".syncthing.kestrova.device.C.value.tmp",  // sync tool temporary file
        "kestrova.device.A.sync-conflict-20261214-101010-ABCDEFG.value",
        "kestrova.device.A (conflicted copy 2026-12-14).value",
        "kestrova.device.D.value~",
        "kestrova.device.e%2fx.value",  // not the form this store writes
        "notes.txt",
    };
    for (const char* stray : strays)
        std::ofstream(folder.path() / stray) << "integer\n1";
    ASSERT_TRUE(test::eventually([&] {
        return std::filesystem::exists(folder.path() / FolderCloudKeyValueStore::fileName("kestrova.device.A"));
    }));
    const FolderCloudKeyValueStore reader(folder.path());
    EXPECT_EQ(reader.keys("kestrova."), std::vector<std::string>{"kestrova.device.A"});
}

// Whoever syncs the folder may leave a file of any size by a key's name: one larger than a
// value can be is never read, and said once while it stays so; a value at the bound is read.
TEST(FolderCloudKeyValueStore, AFileLargerThanAnyValueIsNotRead) {
    TemporaryFolder folder;
    std::vector<std::string> said;
    FolderCloudKeyValueStore store(folder.path(), [&](const std::string& line) { said.push_back(line); });
    const auto path = folder.path() / FolderCloudKeyValueStore::fileName("kestrova.device.A");
    const std::string type = "data\n";
    std::ofstream(path, std::ios::binary) << type << std::string(FolderCloudKeyValueStore::maxFileBytes - type.size(), 'a');
    takeUntil(store, [&] { return store.value("kestrova.device.A").has_value(); });
    const auto largest = store.value("kestrova.device.A");
    ASSERT_TRUE(largest);
    EXPECT_EQ(std::get<Bytes>(largest->value).size(), FolderCloudKeyValueStore::maxFileBytes - type.size());
    // A gigabyte, sparse: never read, whatever polls or asks.
    std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
    for (const char* later : {"kestrova.later", "kestrova.later.still"}) {
        std::ofstream(folder.path() / FolderCloudKeyValueStore::fileName(later)) << "bool\ntrue";
        takeUntil(store, [&] { return store.boolean(later).has_value(); });
        EXPECT_FALSE(store.value("kestrova.device.A"));
    }
    EXPECT_EQ(said, std::vector<std::string>{"will not read " + path.string() +
                                             " from the sync folder: it is larger than any value"});
}

TEST(FolderCloudKeyValueStore, AccountChangeAndAvailability) {
    TemporaryFolder folder;
    auto root = folder.path() / "cloud";
    FolderCloudKeyValueStore store(root);
    ASSERT_TRUE(std::filesystem::exists(root / FolderCloudKeyValueStore::markerName));
    store.set("kestrova.k", true);
    EXPECT_TRUE(store.takeChanges().empty());

    // Another account's folder synced in place of this one.
    std::ofstream(root / FolderCloudKeyValueStore::markerName) << "another account";
    std::vector<CloudChange> changes;
    ASSERT_TRUE(test::eventually([&] {
        changes = store.takeChanges();
        return !changes.empty();
    }));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].reason, std::int64_t{3});
    EXPECT_EQ(changes[0].keys, std::vector<std::string>{"kestrova.k"});

    std::filesystem::remove_all(root);
    takeUntil(store, [&] { return !store.isAvailable(); });
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.set("kestrova.k", true));
    EXPECT_FALSE(store.synchronize());
}

// A folder on a small file system of its own, which can be filled and given room again.
// Mounting it takes the right to mount.
class FullableFolder {
public:
    explicit FullableFolder(std::filesystem::path at) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("kestrova-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
    }
    ~FullableFolder() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    FullableFolder(const FullableFolder&) = delete;
    FullableFolder& operator=(const FullableFolder&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return at_; }

    // Writes a filler beside the values until the file system takes no more.
    void fill() {
        const int fd = ::open((at_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void makeRoom() { std::filesystem::remove(at_ / ".filler"); }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// The tries at writing one value file: each makes a temporary file beside it.
class TriesOf {
public:
    TriesOf(const std::filesystem::path& folder, std::string name)
        : prefix_("." + std::move(name) + "."), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0);
    }
    ~TriesOf() { ::close(fd_); }
    TriesOf(const TriesOf&) = delete;
    TriesOf& operator=(const TriesOf&) = delete;

    std::size_t count() {
        alignas(inotify_event) std::array<char, 4096> buffer{};
        ssize_t length = 0;
        while ((length = ::read(fd_, buffer.data(), buffer.size())) > 0)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && std::string_view(event->name).starts_with(prefix_))
                    ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return count_;
    }

private:
    std::string prefix_;
    int fd_ = -1;
    std::size_t count_ = 0;
};

// A write the sync folder refuses (its file system full) is kept, not taken back: the folder's
// older value is never reported as another device's change, the store says the folder refuses
// writes, and the value lands once there is room.
TEST(FolderCloudKeyValueStore, AWriteTheFolderRefusesWaitsForRoomAndIsNeverUndone) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // what the folder holds under the key
    };
    const Case cases[] = {
        {"a key the folder holds", "string\nold"},
        {"a new key", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        FullableFolder synced(folder.path() / "cloud");
        if (!synced.mounted())
            GTEST_SKIP() << "needs the right to mount a file system";
        const auto file = synced.path() / FolderCloudKeyValueStore::fileName("kestrova.anchor");
        if (c.before)
            std::ofstream(file) << *c.before;
        FolderCloudKeyValueStore store(synced.path());
        synced.fill();

        TriesOf tries(synced.path(), FolderCloudKeyValueStore::fileName("kestrova.anchor"));
        store.set("kestrova.anchor", std::string("new"));
        // The store learns of the refusal from a look; a write after that says so.
        std::vector<CloudChange> taken = takeUntil(store, [&] { return !store.set("kestrova.later", true); });
        // A third try comes only after the looks that followed the first two were taken.
        for (auto& change : takeUntil(store, [&] { return tries.count() >= 3; }))
            taken.push_back(std::move(change));
        EXPECT_EQ(store.string("kestrova.anchor"), "new");
        for (const auto& change : taken)
            EXPECT_EQ(std::ranges::count(change.keys, "kestrova.anchor"), 0)
                << "the folder's older value was taken for another device's change";
        EXPECT_EQ(contentsOf(file), c.before.value_or(""));

        synced.makeRoom();
        taken = takeUntil(store, [&] { return contentsOf(file) == "string\nnew"; });
        for (const auto& change : taken)
            EXPECT_EQ(std::ranges::count(change.keys, "kestrova.anchor"), 0);
        EXPECT_EQ(store.string("kestrova.anchor"), "new");
        takeUntil(store, [&] { return store.set("kestrova.later", true); });
        const FolderCloudKeyValueStore another(synced.path());
        EXPECT_EQ(another.string("kestrova.anchor"), "new");
        EXPECT_EQ(another.boolean("kestrova.later"), true);
    }
}

// The user picks the folder the link rides on: the store moves, reads what the new
// folder holds without calling it a change, and hears that folder's writers; a folder
// it cannot write leaves it where it was.
TEST(FolderCloudKeyValueStore, MovesToAChosenFolder) {
    TemporaryFolder folder;
    FolderCloudKeyValueStore store(folder.path() / "first");
    store.set("kestrova.old", true);
    FolderCloudKeyValueStore other(folder.path() / "synced");
    other.set("kestrova.there", std::int64_t{7});
    ASSERT_TRUE(test::eventually([&] {
        return std::filesystem::exists(folder.path() / "synced" / FolderCloudKeyValueStore::fileName("kestrova.there"));
    }));
    const int descriptor = store.notifyDescriptor();

    std::ofstream(folder.path() / "a file") << "not a folder";
    EXPECT_FALSE(store.moveTo(folder.path() / "a file" / "inside"));
    EXPECT_EQ(store.folder(), folder.path() / "first");
    EXPECT_EQ(store.boolean("kestrova.old"), true);
    // A folder that takes no files, whoever asks (root passes every permission check).
    EXPECT_FALSE(store.moveTo("/proc"));
    EXPECT_EQ(store.folder(), folder.path() / "first");

    ASSERT_TRUE(store.moveTo(folder.path() / "synced"));
    EXPECT_EQ(store.notifyDescriptor(), descriptor);
    EXPECT_EQ(store.keys("kestrova."), std::vector<std::string>{"kestrova.there"});
    EXPECT_TRUE(store.takeChanges().empty()) << "what was there is not news";
    other.set("kestrova.later", true);
    const auto changes = takeUntil(store, [&] { return store.boolean("kestrova.later").has_value(); });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].keys, std::vector<std::string>{"kestrova.later"});

    ASSERT_TRUE(store.moveTo(folder.path() / "new"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "new" / FolderCloudKeyValueStore::markerName));
    EXPECT_TRUE(store.isAvailable());
}

// The sync folder may be on a mount that stops answering (a FUSE daemon stopped, a network
// share gone): the owner's polls and writes return at once while it holds, and once it
// answers what was written meanwhile goes out, the latest value last, and what another
// writer left there comes in.
TEST(FolderCloudKeyValueStore, AFolderThatNeverAnswersHoldsNoPollOrWrite) {
    TemporaryFolder folder;
    const auto root = folder.path() / "cloud";
    FolderCloudKeyValueStore store(root);
    const auto written = root / FolderCloudKeyValueStore::fileName("kestrova.while");
    std::ofstream(root / FolderCloudKeyValueStore::fileName("kestrova.there")) << "integer\n7";
    test::StalledMount stalled(root);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";

    auto owner = std::async(std::launch::async, [&] {
        store.takeChanges();  // the folder changed: a look, which the mount holds
        const bool held = test::eventually([&] { return stalled.lookedUp(); }, std::chrono::seconds(20));
        const bool wrote = store.set("kestrova.while", std::int64_t{1}) &&
                           store.set("kestrova.other", true) &&
                           store.set("kestrova.while", std::int64_t{2});
        store.takeChanges();
        return held && wrote && store.integer("kestrova.while") == 2;
    });
    const bool returned = owner.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!returned)
        stalled.cut();  // lets the held calls end, and the test with them
    ASSERT_TRUE(returned) << "the owner waited on a folder that never answers";
    EXPECT_TRUE(owner.get()) << "the folder was never asked, or the writes were refused";

    stalled.cut();
    takeUntil(store, [&] { return store.integer("kestrova.there") == 7; });
    EXPECT_EQ(store.integer("kestrova.while"), 2);
    EXPECT_TRUE(test::eventually([&] { return contentsOf(written) == "integer\n2"; }))
        << "the write made while the folder held was lost";
    EXPECT_TRUE(test::eventually([&] {
        return std::filesystem::exists(root / FolderCloudKeyValueStore::fileName("kestrova.other"));
    }));
}

// The threads of this process that touch a sync folder.
std::size_t folderWorkers() {
    const std::string name = std::string(FolderCloudKeyValueStore::workerName) + "\n";
    std::size_t count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // A thread that ends between the listing and the read fails it (ESRCH), which the
        // stream reports by throwing: it is not counted.
        try {
            count += contentsOf(task.path() / "comm") == name ? 1 : 0;
        } catch (const std::ios_base::failure&) {
        }
    }
    return count;
}

// The names of a folder's files.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// `work` run as the store's owner runs it; the mount is cut should the owner be held, so
// that the test ends either way.
bool ownerReturns(test::StalledMount& stalled, const std::function<bool()>& work) {
    auto owner = std::async(std::launch::async, work);
    if (owner.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        stalled.cut();
        ADD_FAILURE() << "the owner waited on a folder that never answers";
        return false;
    }
    return owner.get();
}

// The store's worker held by a look at a folder that no longer answers, a write queued
// behind it, then the move to `next` and a write there; true when each call returned true.
bool moveAwayFromAHeldFolder(FolderCloudKeyValueStore& store, test::StalledMount& stalled,
                             const std::filesystem::path& next) {
    store.takeChanges();  // the folder changed: a look, which the mount holds
    return test::eventually([&] { return stalled.lookedUp(); }, std::chrono::seconds(20)) &&
           store.set("kestrova.held", std::int64_t{1}) && store.moveTo(next) &&
           store.set("kestrova.while", std::int64_t{2});
}

// Moving away from a folder that never answers takes effect at once: what is written after
// the move is in the new folder while the old one still holds. When the old one answers at
// last, nothing changes: not the new folder, not what the store says, and the write it held
// does not land there over whatever came later.
TEST(FolderCloudKeyValueStore, AMoveAwayFromAFolderThatNeverAnswersTakesEffectAtOnce) {
    TemporaryFolder folder;
    const auto old = folder.path() / "cloud";
    const auto next = folder.path() / "next";
    const auto written = next / FolderCloudKeyValueStore::fileName("kestrova.while");
    FolderCloudKeyValueStore store(old);
    std::ofstream(old / FolderCloudKeyValueStore::fileName("kestrova.there")) << "integer\n7";
    test::StalledMount stalled(old);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";

    ASSERT_TRUE(ownerReturns(stalled, [&] { return moveAwayFromAHeldFolder(store, stalled, next); }))
        << "the folder was never asked, or the move or the writes were refused";
    EXPECT_EQ(store.folder(), next);
    EXPECT_TRUE(test::eventually([&] { return contentsOf(written) == "integer\n2"; }))
        << "the write made after the move waited on the old folder";
    const auto inNext = filesIn(next);

    stalled.cut();
    ASSERT_TRUE(test::eventually([] { return folderWorkers() == 1; })) << "the old folder's worker never ended";
    EXPECT_TRUE(store.takeChanges().empty());
    EXPECT_EQ(store.keys("kestrova."), std::vector<std::string>{"kestrova.while"});
    EXPECT_EQ(store.integer("kestrova.while"), 2);
    EXPECT_TRUE(store.isAvailable());
    EXPECT_EQ(filesIn(next), inNext);
    EXPECT_EQ(contentsOf(written), "integer\n2");
    EXPECT_FALSE(std::filesystem::exists(old / FolderCloudKeyValueStore::fileName("kestrova.held")))
        << "the old folder took a write it held, once it answered";
}

// Quitting after such a move waits on the new folder's writes, not on the old folder.
TEST(FolderCloudKeyValueStore, QuittingAfterAMoveAwayFromAFolderThatNeverAnswersWaitsOnlyOnTheNewOne) {
    TemporaryFolder folder;
    const auto old = folder.path() / "cloud";
    const auto next = folder.path() / "next";
    auto store = std::make_unique<FolderCloudKeyValueStore>(old);
    std::ofstream(old / FolderCloudKeyValueStore::fileName("kestrova.there")) << "integer\n7";
    test::StalledMount stalled(old);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";

    ASSERT_TRUE(ownerReturns(stalled, [&] {
        const bool moved = moveAwayFromAHeldFolder(*store, stalled, next);
        store.reset();
        return moved;
    })) << "the quit waited on the old folder, or the move or the writes were refused";
    EXPECT_EQ(contentsOf(next / FolderCloudKeyValueStore::fileName("kestrova.while")), "integer\n2")
        << "the quit did not wait for the new folder's write";

    stalled.cut();
    ASSERT_TRUE(test::eventually([] { return folderWorkers() == 0; })) << "the old folder's worker never ended";
    EXPECT_FALSE(std::filesystem::exists(old / FolderCloudKeyValueStore::fileName("kestrova.held")));
}

// A folder not read yet holds more than the store knows: until its first look lands, the
// store says it is unavailable, so no read-modify-write of an empty store writes over it.
TEST(FolderCloudKeyValueStore, AFolderNotReadYetIsNotTakenForAnEmptyOne) {
    TemporaryFolder folder;
    const auto root = folder.path() / "cloud";
    std::filesystem::create_directories(root);
    std::ofstream(root / FolderCloudKeyValueStore::fileName("kestrova.there")) << "integer\n7";
    test::StalledMount stalled(root);
    if (!stalled.mounted())
        GTEST_SKIP() << "needs the right to mount a FUSE file system";

    FolderCloudKeyValueStore store(root, {}, std::chrono::milliseconds(50));
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.set("kestrova.there", std::int64_t{1})) << "a write went out over a folder never read";

    stalled.cut();
    takeUntil(store, [&] { return store.isAvailable(); });
    EXPECT_EQ(store.integer("kestrova.there"), 7);
}

}  // namespace cloudkeyvaluestoretest
}  // namespace
}  // namespace kestrova
