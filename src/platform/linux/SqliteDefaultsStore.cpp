#include "platform/linux/SqliteDefaultsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

namespace kestrova {

namespace {

using Json = nlohmann::json;

// Type tags, in the order of DefaultsValue's alternatives. Stored in every row.
constexpr std::array<std::string_view, 8> kTags = {"data",   "string", "bool",       "integer",
                                                   "double", "date",   "stringList", "dictionary"};
static_assert(kTags.size() == std::variant_size_v<DefaultsValue::Storage>);

enum Alternative : std::size_t {
    kData,
    kString,
    kBool,
    kInteger,
    kDouble,
    kDate,
    kStringList,
    kDictionary
};
template <Alternative A, typename T>
constexpr bool holds = std::is_same_v<std::variant_alternative_t<A, DefaultsValue::Storage>, T>;
static_assert(holds<kData, Bytes> && holds<kString, std::string> && holds<kBool, bool> &&
              holds<kInteger, std::int64_t> && holds<kDouble, double> && holds<kDate, Date> &&
              holds<kStringList, std::vector<std::string>> &&
              holds<kDictionary, DefaultsDictionary>);

constexpr int kBusyTimeoutMilliseconds = 5000;
// The size SQLite maps the wal-index in.
constexpr int kWalIndexPageSize = 32 * 1024;

// An ordinary rowid table: its rows' large values go to overflow pages, so a write costs
// about the value's size. A table without rowid keeps whole rows in its key's tree and
// wrote an 84 kB document tens of times slower.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS defaults ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value"
    ")";

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

std::optional<std::size_t> tagIndex(std::string_view tag) {
    for (std::size_t i = 0; i < kTags.size(); ++i) {
        if (kTags[i] == tag)
            return i;
    }
    return std::nullopt;
}

// --- JSON form of string lists and dictionaries ---------------------------------

// JSON has no infinities or NaN; those go as text.
Json numberJson(double number) {
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number > 0 ? "inf" : "-inf";
    return number;
}

std::optional<double> numberFromJson(const Json& json) {
    if (json.is_number())
        return json.get<double>();
    if (json == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (json == "inf")
        return std::numeric_limits<double>::infinity();
    if (json == "-inf")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

Json taggedJson(const DefaultsValue& value);

Json dictionaryJson(const DefaultsDictionary& dictionary) {
    Json object = Json::object();
    for (const auto& [key, member] : dictionary)
        object[key] = taggedJson(member);
    return object;
}

Json taggedJson(const DefaultsValue& value) {
    Json payload = std::visit(
        Overloaded{[](const Bytes& v) -> Json { return Base64::encode(v); },
                   [](const std::string& v) -> Json { return v; }, [](bool v) -> Json { return v; },
                   [](std::int64_t v) -> Json { return v; }, [](double v) { return numberJson(v); },
                   [](Date v) { return numberJson(v.secondsSince1970); },
                   [](const std::vector<std::string>& v) -> Json { return v; },
                   [](const DefaultsDictionary& v) { return dictionaryJson(v); }},
        value.value);
    return Json{{"type", kTags[value.value.index()]}, {"value", std::move(payload)}};
}

std::optional<std::vector<std::string>> stringListFromJson(const Json& json) {
    if (!json.is_array())
        return std::nullopt;
    std::vector<std::string> list;
    list.reserve(json.size());
    for (const auto& element : json) {
        if (!element.is_string())
            return std::nullopt;
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::optional<DefaultsDictionary> dictionaryFromJson(const Json& json);

std::optional<DefaultsValue> payloadFromJson(std::size_t tag, const Json& json) {
    switch (tag) {
        case kData:
            if (!json.is_string())
                return std::nullopt;
            if (auto bytes = Base64::decode(json.get_ref<const std::string&>()))
                return *bytes;
            return std::nullopt;
        case kString:
            if (!json.is_string())
                return std::nullopt;
            return json.get<std::string>();
        case kBool:
            if (!json.is_boolean())
                return std::nullopt;
            return json.get<bool>();
        case kInteger:
            if (json.is_number_unsigned() &&
                json.get<std::uint64_t>() >
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            if (!json.is_number_integer())
                return std::nullopt;
            return json.get<std::int64_t>();
        case kDouble:
            if (auto number = numberFromJson(json))
                return *number;
            return std::nullopt;
        case kDate:
            if (auto number = numberFromJson(json))
                return Date::fromSeconds(*number);
            return std::nullopt;
        case kStringList:
            if (auto list = stringListFromJson(json))
                return std::move(*list);
            return std::nullopt;
        case kDictionary:
            if (auto dictionary = dictionaryFromJson(json))
                return std::move(*dictionary);
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DefaultsValue> taggedFromJson(const Json& json) {
    if (!json.is_object() || json.size() != 2)
        return std::nullopt;
    const auto type = json.find("type");
    const auto payload = json.find("value");
    if (type == json.end() || payload == json.end() || !type->is_string())
        return std::nullopt;
    const auto tag = tagIndex(type->get_ref<const std::string&>());
    if (!tag)
        return std::nullopt;
    return payloadFromJson(*tag, *payload);
}

std::optional<DefaultsDictionary> dictionaryFromJson(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    DefaultsDictionary dictionary;
    for (const auto& [key, member] : json.items()) {
        auto value = taggedFromJson(member);
        if (!value)
            return std::nullopt;
        dictionary.emplace(key, std::move(*value));
    }
    return dictionary;
}

// Text that is not UTF-8 cannot go into JSON; the write fails rather than
// store something else.
std::optional<std::string> dumped(const Json& json) {
    try {
        return json.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// --- Rows ----------------------------------------------------------------------

bool bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind SQL NULL rather than empty text.
    const char* data = text.data() ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

// Bound without a copy: every statement is reset and its bindings cleared before the
// value it was given goes (ResetOnExit), and a state document is megabytes.
bool bindBlob(sqlite3_stmt* statement, int index, const Bytes& bytes) {
    static constexpr std::uint8_t empty = 0;
    const void* data = bytes.empty() ? &empty : bytes.data();
    return sqlite3_bind_blob64(statement, index, data, bytes.size(), SQLITE_STATIC) == SQLITE_OK;
}

bool bindValue(sqlite3_stmt* statement, int index, const DefaultsValue& value) {
    auto bindJson = [&](const Json& json) {
        const auto text = dumped(json);
        return text && bindText(statement, index, *text);
    };
    return std::visit(
        Overloaded{
            [&](const Bytes& v) { return bindBlob(statement, index, v); },
            [&](const std::string& v) { return bindText(statement, index, v); },
            [&](bool v) { return sqlite3_bind_int64(statement, index, v ? 1 : 0) == SQLITE_OK; },
            [&](std::int64_t v) { return sqlite3_bind_int64(statement, index, v) == SQLITE_OK; },
            [&](double v) { return sqlite3_bind_double(statement, index, v) == SQLITE_OK; },
            [&](Date v) {
                return sqlite3_bind_double(statement, index, v.secondsSince1970) == SQLITE_OK;
            },
            [&](const std::vector<std::string>& v) { return bindJson(Json(v)); },
            [&](const DefaultsDictionary& v) { return bindJson(dictionaryJson(v)); }},
        value.value);
}

std::string_view columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// SQLite stores a NaN as NULL.
std::optional<double> columnNumber(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_NULL:
            return std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

std::optional<DefaultsValue> jsonColumn(std::size_t tag, sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return std::nullopt;
    const auto text = columnText(statement, column);
    const auto json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    if (tag == kStringList) {
        if (auto list = stringListFromJson(json))
            return std::move(*list);
        return std::nullopt;
    }
    if (auto dictionary = dictionaryFromJson(json))
        return std::move(*dictionary);
    return std::nullopt;
}

// A row whose tag and value do not agree (written by something else) reads as absent.
std::optional<DefaultsValue> rowValue(sqlite3_stmt* statement, int tagColumn, int column) {
    const auto tag = tagIndex(columnText(statement, tagColumn));
    if (!tag)
        return std::nullopt;
    const int type = sqlite3_column_type(statement, column);
    switch (*tag) {
        case kData: {
            if (type != SQLITE_BLOB)
                return std::nullopt;
            const auto* data =
                static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
            return data ? Bytes(data, data + size) : Bytes{};
        }
        case kString:
            if (type != SQLITE_TEXT)
                return std::nullopt;
            return std::string(columnText(statement, column));
        case kBool:
            if (type != SQLITE_INTEGER)
                return std::nullopt;
            return sqlite3_column_int64(statement, column) != 0;
        case kInteger:
            if (type != SQLITE_INTEGER)
                return std::nullopt;
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
        case kDouble:
            if (auto number = columnNumber(statement, column))
                return *number;
            return std::nullopt;
        case kDate:
            if (auto number = columnNumber(statement, column))
                return Date::fromSeconds(*number);
            return std::nullopt;
        default:
            return jsonColumn(*tag, statement, column);
    }
}

// Leaves a cached statement ready for its next use.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    ~ResetOnExit() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

// --- Files ---------------------------------------------------------------------

bool makeFolders(const std::filesystem::path& folder) {
    if (folder.empty())
        return true;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !makeFolders(folder.parent_path())) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// SQLite would create the file with the umask's mode; the -wal and -shm files
// take the database file's mode, so this covers them too. An existing file is never
// opened here: closing any descriptor of it drops every lock this process holds on it,
// those of a connection already open included, and a connection left without its lock
// lets another process's take itself for the last and delete the write-ahead log.
bool makePrivateFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    ::close(fd);
    return true;
}

const char* nonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::filesystem::path homeFolder() {
    if (const char* home = nonEmptyEnvironment("HOME"))
        return home;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace

SqliteDefaultsStore::SqliteDefaultsStore(const std::filesystem::path& path) {
    if (!open(path))
        close();
}

SqliteDefaultsStore::~SqliteDefaultsStore() {
    close();
}

void SqliteDefaultsStore::close() {
    walIndex_ = nullptr;
    seenHeader_.reset();
    for (auto* statement : {&select_, &upsert_, &delete_, &dataVersion_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteDefaultsStore::open(const std::filesystem::path& path) {
    if (!makeFolders(path.parent_path()) || !makePrivateFile(path))
        return false;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMilliseconds);
    // WAL lets readers go on while a writer commits. The mode is kept in the
    // file, so when another process holds the lock the file is WAL already or
    // will be; either way the store works.
    execute("PRAGMA journal_mode=WAL");
    // With WAL, NORMAL still never tears a commit; only a power cut may drop
    // the last ones. FULL would sync the disk on every write, and the
    // application writes several keys a second.
    execute("PRAGMA synchronous=NORMAL");
    if (!execute(kCreateTable))
        return false;
    // Only a speed-up: a store that cannot be moved now (another writer holds the lock, no
    // room for the copy) keeps working in the layout it has, and is moved at a later open.
    moveToRowidTable();
    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
               SQLITE_OK;
    };
    const bool prepared =
        prepare("SELECT type, value FROM defaults WHERE key = ?1", &select_) &&
        prepare("INSERT INTO defaults (key, type, value) VALUES (?1, ?2, ?3)"
                " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                &upsert_) &&
        prepare("DELETE FROM defaults WHERE key = ?1", &delete_) &&
        prepare("PRAGMA data_version", &dataVersion_);
    if (prepared)
        mapWalIndex();
    return prepared;
}

bool SqliteDefaultsStore::isWithoutRowid() const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT wr FROM pragma_table_list WHERE name = 'defaults'", -1,
                           &statement, nullptr) != SQLITE_OK) {
        return false;
    }
    const bool withoutRowid =
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) != 0;
    sqlite3_finalize(statement);
    return withoutRowid;
}

// Files made with the earlier layout keep their data: copied into the new table in one
// transaction, checked again under the write lock since another process may be at it.
// Waits for no other writer: opening must not stall on one that holds the lock.
bool SqliteDefaultsStore::moveToRowidTable() {
    if (!isWithoutRowid())
        return true;
    sqlite3_busy_timeout(db_, 0);
    const bool moved = inTransaction([&] {
        if (!isWithoutRowid())
            return true;
        return execute("ALTER TABLE defaults RENAME TO defaults_without_rowid") &&
               execute(kCreateTable) &&
               execute("INSERT INTO defaults (key, type, value)"
                       " SELECT key, type, value FROM defaults_without_rowid") &&
               execute("DROP TABLE defaults_without_rowid");
    });
    sqlite3_busy_timeout(db_, kBusyTimeoutMilliseconds);
    return moved;
}

// The wal-index (the -shm file, mapped by SQLite) starts with a header every commit
// rewrites, by any connection of any process: its documented layout, read in place, tells
// that nothing was committed without a read transaction. Only in WAL mode, which keeps it
// mapped while the connection is open.
void SqliteDefaultsStore::mapWalIndex() {
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        wal = columnText(statement, 0) == "wal";
    }
    sqlite3_finalize(statement);
    sqlite3_file* file = nullptr;
    if (!wal || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap) {
        return;
    }
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kWalIndexPageSize, 0, &region) == SQLITE_OK && region)
        walIndex_ = static_cast<volatile const std::uint32_t*>(region);
}

SqliteDefaultsStore::WalHeader SqliteDefaultsStore::walHeader() const {
    WalHeader header{};
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = walIndex_[i];
    return header;
}

bool SqliteDefaultsStore::isOpen() const {
    return db_ != nullptr;
}

bool SqliteDefaultsStore::execute(const char* sql) const {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<std::optional<DefaultsValue>> SqliteDefaultsStore::read(std::string_view key) const {
    ResetOnExit reset(select_);
    if (!bindText(select_, 1, key))
        return std::nullopt;
    switch (sqlite3_step(select_)) {
        case SQLITE_ROW:
            return rowValue(select_, 0, 1);
        case SQLITE_DONE:
            return std::optional<DefaultsValue>{};
    }
    return std::nullopt;
}

bool SqliteDefaultsStore::write(std::string_view key, const DefaultsValue* value) {
    if (!value) {
        ResetOnExit reset(delete_);
        return bindText(delete_, 1, key) && sqlite3_step(delete_) == SQLITE_DONE;
    }
    ResetOnExit reset(upsert_);
    return bindText(upsert_, 1, key) && bindText(upsert_, 2, kTags[value->value.index()]) &&
           bindValue(upsert_, 3, *value) && sqlite3_step(upsert_) == SQLITE_DONE;
}

// BEGIN IMMEDIATE takes the write lock before the first read, so a
// read-change-write cannot interleave with another process's.
template <typename Body>
bool SqliteDefaultsStore::inTransaction(Body&& body) {
    if (!execute("BEGIN IMMEDIATE"))
        return false;
    struct RollbackUnlessDone {
        const SqliteDefaultsStore& store;
        bool done = false;
        ~RollbackUnlessDone() {
            if (!done)
                store.execute("ROLLBACK");
        }
    } guard{*this};
    if (!body() || !execute("COMMIT"))
        return false;
    guard.done = true;
    ++ownCommits_;
    return true;
}

std::optional<DefaultsValue> SqliteDefaultsStore::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (!db_)
        return std::nullopt;
    return read(key).value_or(std::nullopt);
}

bool SqliteDefaultsStore::set(std::string_view key, const DefaultsValue& value) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return false;
    return inTransaction([&] { return write(key, &value); });
}

bool SqliteDefaultsStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return false;
    return inTransaction([&] { return write(key, nullptr); });
}

bool SqliteDefaultsStore::update(std::string_view key, const Change& change) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return false;
    return inTransaction([&] {
        // A failed read must not pass for an absent key: the change would
        // then overwrite what is stored.
        auto current = read(key);
        if (!current)
            return false;
        const auto changed = change(std::move(*current));
        return write(key, changed ? &*changed : nullptr);
    });
}

std::int64_t SqliteDefaultsStore::changeCounter() const {
    std::lock_guard lock(mutex_);
    if (!db_)
        return 0;
    // A header as it was when data_version was last asked: nothing committed since.
    if (walIndex_) {
        const WalHeader header = walHeader();
        if (seenHeader_ && header == *seenHeader_)
            return othersCommits_ + ownCommits_;
        // Taken before asking, so a commit landing meanwhile is asked about again.
        seenHeader_ = header;
    }
    // data_version moves only for other connections' commits; add our own.
    ResetOnExit reset(dataVersion_);
    if (sqlite3_step(dataVersion_) == SQLITE_ROW) {
        othersCommits_ = sqlite3_column_int64(dataVersion_, 0);
    } else {
        seenHeader_.reset();
    }
    return othersCommits_ + ownCommits_;
}

std::filesystem::path SqliteDefaultsStore::defaultFolder() {
    if (const char* home = nonEmptyEnvironment("KESTROVA_HOME"))
        return home;
    if (const char* data = nonEmptyEnvironment("XDG_DATA_HOME")) {
        return std::filesystem::path(data) / "kestrova";
    }
    return homeFolder() / ".local" / "share" / "kestrova";
}

bool SqliteDefaultsStore::defaultFolderIsTheUsersOwn() {
    const char* chosen = nonEmptyEnvironment("KESTROVA_HOME");
    if (!chosen)
        return true;
    const char* data = nonEmptyEnvironment("XDG_DATA_HOME");
    const std::filesystem::path usual =
        data ? std::filesystem::path(data) / "kestrova" : homeFolder() / ".local" / "share" / "kestrova";
    std::error_code error;
    return std::filesystem::weakly_canonical(chosen, error) ==
           std::filesystem::weakly_canonical(usual, error);
}

}  // namespace kestrova
