#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "ports/DefaultsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova {

// The shared store as one SQLite file, so several processes (the application
// and the widget) can read and write it at once. A file that cannot be opened
// and a statement that fails make writes return false and reads give nothing.
// Text inside a string list or a dictionary must be UTF-8 (it is kept as
// JSON); a write holding other text fails. Usable from several threads.
class SqliteDefaultsStore final : public DefaultsStore {
public:
    // Creates missing parent folders (mode 0700) and the file (mode 0600).
    explicit SqliteDefaultsStore(const std::filesystem::path& path);
    ~SqliteDefaultsStore() override;
    SqliteDefaultsStore(const SqliteDefaultsStore&) = delete;
    SqliteDefaultsStore& operator=(const SqliteDefaultsStore&) = delete;

    bool isOpen() const;

    std::optional<DefaultsValue> value(std::string_view key) const override;
    bool set(std::string_view key, const DefaultsValue& value) override;
    bool remove(std::string_view key) override;
    // `change` runs inside the transaction and under the store's lock: it must
    // not use the store.
    bool update(std::string_view key, const Change& change) override;

    // Differs from an earlier result whenever the stored content may have
    // changed since, by this object or another process. Cheap enough to poll: while
    // nothing is committed it reads shared memory only, with no transaction.
    std::int64_t changeCounter() const;
    std::optional<std::int64_t> contentVersion() const override { return changeCounter(); }

    // $KESTROVA_HOME, else $XDG_DATA_HOME/kestrova, else ~/.local/share/kestrova.
    static std::filesystem::path defaultFolder();
    // Whether defaultFolder() is the one a start without KESTROVA_HOME uses.
    static bool defaultFolderIsTheUsersOwn();

private:
    bool open(const std::filesystem::path& path);
    void close();
    bool execute(const char* sql) const;
    bool isWithoutRowid() const;
    bool moveToRowidTable();
    // The first copy of the wal-index header: 48 bytes.
    using WalHeader = std::array<std::uint32_t, 12>;
    void mapWalIndex();
    WalHeader walHeader() const;
    // Nothing when the statement failed; else the value, if any.
    std::optional<std::optional<DefaultsValue>> read(std::string_view key) const;
    // Removes the key when `value` is null. A pointer, not an optional: binding a value to
    // an optional would copy it, and a state document is megabytes.
    bool write(std::string_view key, const DefaultsValue* value);
    template <typename Body>
    bool inTransaction(Body&& body);

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    std::int64_t ownCommits_ = 0;
    volatile const std::uint32_t* walIndex_ = nullptr;  // SQLite's mapping, while open
    mutable std::optional<WalHeader> seenHeader_;
    mutable std::int64_t othersCommits_ = 0;  // data_version when last asked
};

}  // namespace kestrova
