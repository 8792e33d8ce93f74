#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace kestrova::test {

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

// Rewrites the store's rows as the earlier layout held them: the same values, no rowid.
inline void toEarlierLayout(const std::filesystem::path& file) {
    RawFile raw(file);
    ASSERT_TRUE(raw.run("BEGIN;"
                        "CREATE TABLE earlier (key TEXT PRIMARY KEY NOT NULL,"
                        " type TEXT NOT NULL, value) WITHOUT ROWID;"
                        "INSERT INTO earlier SELECT key, type, value FROM defaults;"
                        "DROP TABLE defaults;"
                        "ALTER TABLE earlier RENAME TO defaults;"
                        "COMMIT"));
    ASSERT_EQ(raw.ask("SELECT wr FROM pragma_table_list WHERE name = 'defaults'"), "1");
}

inline std::string layout(const std::filesystem::path& file) {
    return RawFile(file).ask("SELECT wr FROM pragma_table_list WHERE name = 'defaults'") == "1"
               ? "earlier"
               : "rowid";
}

}  // namespace kestrova::test
