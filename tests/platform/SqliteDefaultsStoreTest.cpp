#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "TestSupport.h"
#include "TypedDefaultsCases.h"
#include "platform/linux/SqliteDefaultsStore.h"

extern char** environ;

namespace kestrova {
namespace {
namespace sqlitedefaultsstoretest {

using test::StringList;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

class SqliteDefaultsStoreTest : public testing::Test {
protected:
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

// Raw SQL on the store's file, outside the store.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~RawFile() { sqlite3_close(db_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool run(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of the first row, as text.
    std::string ask(const char* sql) {
        std::string answer;
        sqlite3_exec(
            db_, sql,
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
                return 1;
            },
            &answer, nullptr);
        return answer;
    }

private:
    sqlite3* db_ = nullptr;
};

// Stores written before the table had a rowid keep every value, moved on first open.
TEST_F(SqliteDefaultsStoreTest, AStoreOfTheEarlierLayoutKeepsItsDataInTheNewOne) {
    {
        SqliteDefaultsStore store(file_);
        for (const auto& c : test::typedCases())
            ASSERT_TRUE(store.set(c.key, c.value)) << c.name;
    }
    {
        // The rows as the earlier layout held them: the same values, no rowid.
        RawFile raw(file_);
        ASSERT_TRUE(raw.run("BEGIN;"
                            "CREATE TABLE earlier (key TEXT PRIMARY KEY NOT NULL,"
                            " type TEXT NOT NULL, value) WITHOUT ROWID;"
                            "INSERT INTO earlier SELECT key, type, value FROM defaults;"
                            "DROP TABLE defaults;"
                            "ALTER TABLE earlier RENAME TO defaults;"
                            "COMMIT"));
        ASSERT_EQ(raw.ask("SELECT wr FROM pragma_table_list WHERE name = 'defaults'"), "1");
    }
    SqliteDefaultsStore store(file_);
    SqliteDefaultsStore beside(file_);  // a second process opening it at once
    ASSERT_TRUE(store.isOpen());
    ASSERT_TRUE(beside.isOpen());
    for (const auto& c : test::typedCases()) {
        test::expectReadsOnlyAsOwnType(store, c);
        test::expectReadsOnlyAsOwnType(beside, c);
    }
    RawFile raw(file_);
    EXPECT_EQ(raw.ask("SELECT wr FROM pragma_table_list WHERE name = 'defaults'"), "0");
    EXPECT_EQ(raw.ask("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), "1");
    EXPECT_TRUE(store.set("kestrova.after", std::string("written")));
    EXPECT_EQ(beside.string("kestrova.after"), "written");
}

TEST_F(SqliteDefaultsStoreTest, CreatesPrivateFoldersAndFile) {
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

TEST_F(SqliteDefaultsStoreTest, UnusableFileFailsSoftly) {
    struct UnusableCase {
        std::string name;
        std::function<std::filesystem::path(const std::filesystem::path& folder)> prepare;
    };
    const std::vector<UnusableCase> cases = {
        {"parent is a regular file",
         [](const std::filesystem::path& folder) {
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
        const bool isFile = std::filesystem::is_regular_file(path);
        const std::string before = isFile ? contents(path) : "";

        SqliteDefaultsStore store(path);
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.set("key", std::int64_t{1}));
        EXPECT_FALSE(store.remove("key"));
        EXPECT_FALSE(store.update("key", [](auto) { return DefaultsValue(true); }));
        EXPECT_EQ(store.value("key"), std::nullopt);
        EXPECT_EQ(store.boolean("key"), std::nullopt);
        EXPECT_EQ(store.changeCounter(), 0);
        if (isFile) {
            EXPECT_EQ(contents(path), before);
        }
    }
}

TEST_F(SqliteDefaultsStoreTest, ListThatCannotBeWrittenLeavesTheOldValue) {
    SqliteDefaultsStore store(file_);
    ASSERT_TRUE(store.set("list", StringList{"kept"}));

    EXPECT_FALSE(store.set("list", StringList{"not UTF-8 \xff"}));
    EXPECT_FALSE(store.set("list", DefaultsDictionary{{"\xfe", true}}));

    EXPECT_EQ(store.stringList("list"), StringList{"kept"});
}

TEST_F(SqliteDefaultsStoreTest, ChangeCounterMovesForEveryWriterButNotForReads) {
    SqliteDefaultsStore reader(file_);
    SqliteDefaultsStore writer(file_);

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
}

TEST_F(SqliteDefaultsStoreTest, ContentVersionTellsAnOwnWriteFromOneWithAnotherBeside) {
    SqliteDefaultsStore own(file_);
    SqliteDefaultsStore other(file_);

    auto before = *own.contentVersion();
    ASSERT_TRUE(own.set("ledger", std::int64_t{1}));
    EXPECT_EQ(*own.contentVersion(), before + 1) << "only its own write";

    before = *own.contentVersion();
    ASSERT_TRUE(other.set("state", std::int64_t{1}));
    ASSERT_TRUE(own.set("ledger", std::int64_t{2}));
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
    for (int status : test::runTogether(commands))
        EXPECT_TRUE(test::exitedCleanly(status)) << "status " << status;

    const auto list = SqliteDefaultsStore(file_).stringList(key);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), std::size_t{2 * appends});
    for (std::string tag : {"first", "second"}) {
        StringList own;
        std::copy_if(list->begin(), list->end(), std::back_inserter(own),
                     [&](const std::string& entry) { return entry.starts_with(tag + "-"); });
        StringList expected;
        for (int n = 0; n < appends; ++n)
            expected.push_back(tag + "-" + std::to_string(n));
        EXPECT_EQ(own, expected) << tag;
    }
}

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
        environment.set("KESTROVA_HOME", c.kestrovaHome);
        environment.set("XDG_DATA_HOME", c.xdgDataHome);
        environment.set("HOME", "/home/someone");
        EXPECT_EQ(SqliteDefaultsStore::defaultFolder(), std::filesystem::path(c.expected));
    }
}

}  // namespace sqlitedefaultsstoretest
}  // namespace
}  // namespace kestrova
