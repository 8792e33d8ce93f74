#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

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
    // changed since, by this object or another process. Cheap enough to poll.
    std::int64_t changeCounter() const;
    std::optional<std::int64_t> contentVersion() const override { return changeCounter(); }

    // $KESTROVA_HOME, else $XDG_DATA_HOME/kestrova, else ~/.local/share/kestrova.
    static std::filesystem::path defaultFolder();

private:
    bool open(const std::filesystem::path& path);
    void close();
    bool execute(const char* sql) const;
    bool isWithoutRowid() const;
    bool moveToRowidTable();
    // Nothing when the statement failed; else the value, if any.
    std::optional<std::optional<DefaultsValue>> read(std::string_view key) const;
    bool write(std::string_view key, const std::optional<DefaultsValue>& value);
    template <typename Body>
    bool inTransaction(Body&& body);

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    std::int64_t ownCommits_ = 0;
};

}  // namespace kestrova
