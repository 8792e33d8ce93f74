/*
 * Exercises SqliteDefaultsStore on real files: values and their types across reopening, the move
 * from the earlier table layout, file permissions, unusable paths, change detection and several
 * writers at once. Most tests write through one store, then look through a second store, a raw
 * SQLite connection or another process, so that what is checked is the file and not one
 * connection's view of it. Scopes matter throughout, because closing a store releases its
 * connection, and the move to the new layout is expected while a store opens.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ranges>
#include <fstream>
#include <iterator>

#include "RawStoreFile.h"
#include "TestSupport.h"
#include "TypedDefaultsCases.h"
#include "platform/linux/SqliteDefaultsStore.h"

extern char** environ;

namespace kestrova {
namespace {
namespace sqlitedefaultsstoretest {

using test::layout;
using test::RawFile;
using test::StringList;
using test::toEarlierLayout;

// Reads the file byte for byte, so that two calls can be compared to show it was left untouched.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mask drops the file type and keeps the permission bits. A path that cannot be examined gives
// 0, which matches none of the modes expected below.
mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

class SqliteDefaultsStoreTest : public testing::Test {
protected:
    // Must stay declared before the path, whose initializer uses it: members are initialized in
    // the order of their declaration.
    test::TemporaryFolder folder_;
    std::filesystem::path file_ = folder_.path() / "defaults.sqlite";
};

TEST_F(SqliteDefaultsStoreTest, ValuesSurviveReopening) {
    {
        SqliteDefaultsStore store(file_);
        for (const auto& c : test::typedCases())
            ASSERT_TRUE(store.set(c.key, c.value)) << c.name;
    }
    SqliteDefaultsStore reopened(file_);
    for (const auto& c : test::typedCases())
        test::expectReadsOnlyAsOwnType(reopened, c);
}

// Stores written before the table had a rowid keep every value, moved on first open.
TEST_F(SqliteDefaultsStoreTest, AStoreOfTheEarlierLayoutKeepsItsDataInTheNewOne) {
    {
        // This store has to be closed before the layout is rewritten, since the rewrite drops and
        // replaces the table through a connection of its own.
        SqliteDefaultsStore store(file_);
        for (const auto& c : test::typedCases())
            ASSERT_TRUE(store.set(c.key, c.value)) << c.name;
    }
    toEarlierLayout(file_);
    SqliteDefaultsStore store(file_);
    SqliteDefaultsStore beside(file_);  // a second process opening it at once
    ASSERT_TRUE(store.isOpen());
    ASSERT_TRUE(beside.isOpen());
    for (const auto& c : test::typedCases()) {
        test::expectReadsOnlyAsOwnType(store, c);
        test::expectReadsOnlyAsOwnType(beside, c);
    }
    RawFile raw(file_);
    EXPECT_EQ(layout(file_), "rowid");
    // One table means the move left no temporary copy behind.
    EXPECT_EQ(raw.ask("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), "1");
    EXPECT_TRUE(store.set("kestrova.after", std::string("written")));
    // The store opened second must follow the first one's write, so both have to be working on the
    // same moved table.
    EXPECT_EQ(beside.string("kestrova.after"), "written");
}

// The move is only a speed-up: another program holding the write lock leaves the store
// in the layout it has, open at once, read and written there, and moved at a later open.
TEST_F(SqliteDefaultsStoreTest, AStoreOfTheEarlierLayoutThatIsLockedOpensAsItIs) {
    {
        SqliteDefaultsStore store(file_);
        for (const auto& c : test::typedCases())
            ASSERT_TRUE(store.set(c.key, c.value)) << c.name;
    }
    toEarlierLayout(file_);
    {
        RawFile holder(file_);
        // Takes the write lock at once, before any change is made. In WAL mode others can still
        // read, so the store can open and show its values while the lock is held.
        ASSERT_TRUE(holder.run("BEGIN IMMEDIATE"));
        SqliteDefaultsStore store(file_);
        ASSERT_TRUE(store.isOpen());
        for (const auto& c : test::typedCases())
            test::expectReadsOnlyAsOwnType(store, c);
        // The lock is given up here, so the writes that follow can succeed in the earlier layout.
        ASSERT_TRUE(holder.run("COMMIT"));
        EXPECT_TRUE(store.set("kestrova.after", std::string("written")));
        EXPECT_TRUE(store.remove(test::typedCases().front().key));
        // Free to write again, the open store still stays in its layout: the move belongs to
        // opening, not to a later write.
        EXPECT_EQ(layout(file_), "earlier");
    }
    // The store and the lock holder are both closed by now, so this open finds nothing in the way
    // of the move.
    SqliteDefaultsStore later(file_);
    EXPECT_EQ(layout(file_), "rowid");
    EXPECT_EQ(later.string("kestrova.after"), "written");
    EXPECT_EQ(later.value(test::typedCases().front().key), std::nullopt);
    // Held in a variable because the view below refers to the list without copying it. The first
    // case is skipped, as its key was removed above and must not come back with the move.
    const auto cases = test::typedCases();
    for (const auto& c : cases | std::views::drop(1))
        test::expectReadsOnlyAsOwnType(later, c);
}

// No room for the copy (here a file-size limit, as a full disk or a quota would do): the
// store opens as it is and keeps every value; the move happens once there is room.
TEST_F(SqliteDefaultsStoreTest, AStoreOfTheEarlierLayoutWithNoRoomForTheCopyOpensAsItIs) {
    // At 512 KiB the value is four times the 128 KiB limit set in the child, so a copy of the
    // table cannot fit.
    const Bytes document(512 * 1024, 0x5a);
    {
        SqliteDefaultsStore store(file_);
        ASSERT_TRUE(store.set("kestrova.state.v1", document));
        ASSERT_TRUE(store.set("kestrova.onboarded", true));
    }
    toEarlierLayout(file_);
    // In a child, so the limit stays there; each failed check exits with its own status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails rather than kill the process
        // Room for the shared-memory index and a few pages of log, not for the copy.
        const rlimit limit{128 * 1024, 128 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        // The child leaves through _exit on every path, so its copies of the parent's objects are
        // not destroyed; otherwise the end of the test body would run there too and take down the
        // folder the parent still needs.
        SqliteDefaultsStore store(file_);
        if (!store.isOpen())
            ::_exit(11);
        if (store.data("kestrova.state.v1") != document || store.boolean("kestrova.onboarded") != true)
            ::_exit(12);
        // A small write must still fit under the limit, which shows that the failed move left the
        // store usable and not merely readable.
        if (!store.set("kestrova.onboarded", false))
            ::_exit(13);
        if (store.boolean("kestrova.onboarded") != false)
            ::_exit(14);
        ::_exit(0);
    }
    int status = -1;
    // Waiting here also ensures that the child has ended before the parent looks at the file and
    // opens it without the limit.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: not open, 12: values lost, "
                                         "13: a small write failed, 14: it did not read back";
    EXPECT_EQ(layout(file_), "earlier");
    SqliteDefaultsStore later(file_);
    EXPECT_EQ(layout(file_), "rowid");
    EXPECT_EQ(later.data("kestrova.state.v1"), document);
    // The child's small write, made in the earlier layout, must come through the move along with
    // the large value.
    EXPECT_EQ(later.boolean("kestrova.onboarded"), false);
}

TEST_F(SqliteDefaultsStoreTest, CreatesPrivateFoldersAndFile) {
    // Under this mask, files and folders made with the usual modes would come out as 0644 and
    // 0755, so the strict modes below must come from the store itself. The mask belongs to the
    // whole process, hence the saved value.
    const mode_t previous = ::umask(022);
    const auto nested = folder_.path() / "a" / "b" / "defaults.sqlite";
    {
        SqliteDefaultsStore store(nested);
        EXPECT_TRUE(store.set("key", true));
    }
    ::umask(previous);

    EXPECT_EQ(permissions(folder_.path() / "a"), 0700u);
    EXPECT_EQ(permissions(folder_.path() / "a" / "b"), 0700u);
    EXPECT_EQ(permissions(nested), 0600u);
}

// Each case prepares a path that cannot serve as a database, and every operation must then report
// failure through its return value.
TEST_F(SqliteDefaultsStoreTest, UnusableFileFailsSoftly) {
    struct UnusableCase {
        std::string name;
        std::function<std::filesystem::path(const std::filesystem::path& folder)> prepare;
    };
    const std::vector<UnusableCase> cases = {
        {"parent is a regular file",
         [](const std::filesystem::path& folder) {
             // The stream is a temporary, closed at the end of the statement, so the content is on
             // file before the store looks at it.
             std::ofstream(folder / "plain") << "x";
             return folder / "plain" / "sub" / "defaults.sqlite";
         }},
        {"path is a folder",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directory(folder / "folder");
             return folder / "folder";
         }},
        {"file is not a database",
         [](const std::filesystem::path& folder) {
             std::ofstream(folder / "garbage.sqlite") << std::string(4096, 'g');
             return folder / "garbage.sqlite";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        const auto path = c.prepare(folder.path());
        // Decided before the store is opened. It is true for the garbage file alone: the other two
        // paths are a folder and a place below a plain file.
        const bool isFile = std::filesystem::is_regular_file(path);
        const std::string before = isFile ? contents(path) : "";

        SqliteDefaultsStore store(path);
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.set("key", std::int64_t{1}));
        EXPECT_FALSE(store.remove("key"));
        // The function would supply a value, so false here means the store could not keep it.
        EXPECT_FALSE(store.update("key", [](auto) { return DefaultsValue(true); }));
        EXPECT_EQ(store.value("key"), std::nullopt);
        EXPECT_EQ(store.boolean("key"), std::nullopt);
        EXPECT_EQ(store.changeCounter(), 0);
        if (isFile) {
            // A file that is not a database may be somebody's data, so a failed open and the
            // refused writes must not alter a byte of it.
            EXPECT_EQ(contents(path), before);
        }
    }
}

TEST_F(SqliteDefaultsStoreTest, ListThatCannotBeWrittenLeavesTheOldValue) {
    SqliteDefaultsStore store(file_);
    ASSERT_TRUE(store.set("list", StringList{"kept"}));

    // The byte 0xff occurs nowhere in valid UTF-8, so the list has no valid text form. The next
    // line does the same with a dictionary key.
    EXPECT_FALSE(store.set("list", StringList{"not UTF-8 \xff"}));
    EXPECT_FALSE(store.set("list", DefaultsDictionary{{"\xfe", true}}));

    // Both writes failed before replacing anything: the value is neither emptied nor removed.
    EXPECT_EQ(store.stringList("list"), StringList{"kept"});
}

TEST_F(SqliteDefaultsStoreTest, ChangeCounterMovesForEveryWriterButNotForReads) {
    SqliteDefaultsStore reader(file_);
    SqliteDefaultsStore writer(file_);

    // The tests ask only whether the counter differs, not by how much. It is read afresh before
    // each step, so that each write is judged on its own.
    auto counter = reader.changeCounter();
    ASSERT_TRUE(writer.set("key", std::int64_t{1}));
    EXPECT_NE(reader.changeCounter(), counter) << "written by another connection";

    counter = reader.changeCounter();
    ASSERT_TRUE(reader.set("key", std::int64_t{2}));
    EXPECT_NE(reader.changeCounter(), counter) << "written by itself";

    counter = reader.changeCounter();
    EXPECT_EQ(writer.integer("key"), 2);
    EXPECT_EQ(reader.integer("key"), 2);
    EXPECT_EQ(reader.changeCounter(), counter) << "only read";
    EXPECT_EQ(reader.changeCounter(), counter) << "asked again";

    // The arguments are the file, the key, a tag and the number of appends; one append with the
    // tag "other" stores "other-0".
    const auto appended = test::runTogether(
        {{KESTROVA_DEFAULTS_APPENDER, file_.string(), "log", "other", "1"}});
    ASSERT_TRUE(test::exitedCleanly(appended.at(0)));
    EXPECT_NE(reader.changeCounter(), counter) << "written by another process";
    counter = reader.changeCounter();
    // A second look with no write between must agree, or a caller polling the counter would see
    // changes without end.
    EXPECT_EQ(reader.changeCounter(), counter) << "nothing since";
}

// Opening the store a second time in the same process (as the diagnostics' check does)
// must leave the first connection's locks held: a lock dropped lets another process's
// connection, closing, take itself for the last, checkpoint and delete the write-ahead log
// under the running one.
TEST_F(SqliteDefaultsStoreTest, ASecondOpenInTheSameProcessLeavesTheFirstsLocks) {
    // Stays open through the whole test; its locks are what tells other processes that the
    // write-ahead log is in use.
    SqliteDefaultsStore running(file_);
    ASSERT_TRUE(running.set("state", std::int64_t{1}));
    const std::filesystem::path log = file_.string() + "-wal";
    ASSERT_TRUE(std::filesystem::exists(log));
    {
        // Opened and closed while the first store runs. POSIX record locks belong to the process,
        // and closing any descriptor of a file drops all the locks the process has on it, so a
        // careless open and close here would cost the first store its own.
        const SqliteDefaultsStore looked(file_);
        ASSERT_TRUE(looked.isOpen());
    }
    const auto appended = test::runTogether(
        {{KESTROVA_DEFAULTS_APPENDER, file_.string(), "log", "other", "1"}});
    ASSERT_TRUE(test::exitedCleanly(appended.at(0)));
    EXPECT_TRUE(std::filesystem::exists(log)) << "the other process took itself for the last";
    // The running store must still be writing to the live log: a fresh store has to see this write
    // and the other process's entry together.
    ASSERT_TRUE(running.set("state", std::int64_t{2}));
    const SqliteDefaultsStore later(file_);
    EXPECT_EQ(later.integer("state"), 2);
    EXPECT_EQ(later.stringList("log"), std::vector<std::string>{"other-0"});
}

// A caller can compare the version before and after its own write: a step of exactly one means
// nobody else wrote between, a larger one means its view may be stale.
TEST_F(SqliteDefaultsStoreTest, ContentVersionTellsAnOwnWriteFromOneWithAnotherBeside) {
    SqliteDefaultsStore own(file_);
    SqliteDefaultsStore other(file_);

    auto before = *own.contentVersion();
    ASSERT_TRUE(own.set("ledger", std::int64_t{1}));
    EXPECT_EQ(*own.contentVersion(), before + 1) << "only its own write";

    before = *own.contentVersion();
    ASSERT_TRUE(other.set("state", std::int64_t{1}));
    ASSERT_TRUE(own.set("ledger", std::int64_t{2}));
    // Two writes took place, one by each store, so the version has to rise by at least 2.
    EXPECT_GT(*own.contentVersion(), before + 1) << "another process wrote too";
}

TEST_F(SqliteDefaultsStoreTest, TwoProcessesAppendingToOneKeyLoseNothing) {
    constexpr int appends = 200;
    const std::string key = "kestrova.log.v1";
    // The file exists, in WAL mode, before both start.
    ASSERT_TRUE(SqliteDefaultsStore(file_).isOpen());

    std::vector<std::vector<std::string>> commands;
    for (std::string tag : {"first", "second"}) {
        std::vector<std::string> arguments = {KESTROVA_DEFAULTS_APPENDER, file_.string(), key, tag,
                                              std::to_string(appends)};
        commands.push_back(std::move(arguments));
    }
    // The appenders run at the same time on one key. If both read the same list and each wrote
    // back its own longer copy, one entry would be lost, and the count below would fall short of 2
    // x 200 = 400.
    for (int status : test::runTogether(commands))
        EXPECT_TRUE(test::exitedCleanly(status)) << "status " << status;

    const auto list = SqliteDefaultsStore(file_).stringList(key);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), std::size_t{2 * appends});
    for (std::string tag : {"first", "second"}) {
        StringList own;
        // The tag and dash pick out one process's entries in the order they were stored, from
        // "first-0" to "first-199"; how the two processes interleave is left open.
        std::copy_if(list->begin(), list->end(), std::back_inserter(own),
                     [&](const std::string& entry) { return entry.starts_with(tag + "-"); });
        StringList expected;
        for (int n = 0; n < appends; ++n)
            expected.push_back(tag + "-" + std::to_string(n));
        EXPECT_EQ(own, expected) << tag;
    }
}

// KESTROVA_HOME wins and is used as it stands, while XDG_DATA_HOME gets a "kestrova" folder below
// it. An empty variable counts as unset, so with "" and "/data" the result is "/data/kestrova";
// with neither, the folder is found under HOME.
TEST(SqliteDefaultsStoreFolderTest, DefaultFolderFollowsTheEnvironment) {
    struct FolderCase {
        std::optional<std::string> kestrovaHome;
        std::optional<std::string> xdgDataHome;
        std::string expected;
    };
    const std::vector<FolderCase> cases = {
        {"/srv/kestrova", "/data", "/srv/kestrova"},
        {std::nullopt, "/data", "/data/kestrova"},
        {"", "/data", "/data/kestrova"},
        {std::nullopt, std::nullopt, "/home/someone/.local/share/kestrova"},
        {std::nullopt, "", "/home/someone/.local/share/kestrova"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        test::ScopedEnvironment environment;
        // All three variables are set or cleared for each case, so the result does not depend on
        // the environment the tests run in.
        environment.set("KESTROVA_HOME", c.kestrovaHome);
        environment.set("XDG_DATA_HOME", c.xdgDataHome);
        environment.set("HOME", "/home/someone");
        EXPECT_EQ(SqliteDefaultsStore::defaultFolder(), std::filesystem::path(c.expected));
    }
}

}  // namespace sqlitedefaultsstoretest
}  // namespace
}  // namespace kestrova
