#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "ports/CloudKeyValueStore.h"

namespace kestrova {

// The cloud store as a folder: one file per key, written by atomic rename, so a
// folder kept in sync between machines (or shared by several instances on one
// machine) carries the values. Changes made by other writers are noticed through
// inotify when the owner calls takeChanges(); the identity marker file names the
// account, and a new marker is an account change.
//
// The folder may sit on a mount that never answers (a FUSE daemon stopped, a network share
// gone), so the owner's thread never touches it: a worker lists, reads and writes, the
// owner answers from what the worker last brought and hands it the writes, which go out in
// order once the folder answers.
class FolderCloudKeyValueStore final : public CloudKeyValueStore {
public:
    // Creates the folder and its identity marker when they are missing. `say` hears, once,
    // of a file too large to be a value. The first look at the folder is waited for up to
    // `patience`; one that comes later is reported as a change of every key it brings.
    explicit FolderCloudKeyValueStore(std::filesystem::path folder,
                                      std::function<void(const std::string&)> say = {},
                                      std::chrono::milliseconds patience = std::chrono::seconds(2));
    ~FolderCloudKeyValueStore() override;
    FolderCloudKeyValueStore(const FolderCloudKeyValueStore&) = delete;
    FolderCloudKeyValueStore& operator=(const FolderCloudKeyValueStore&) = delete;

    // `$KESTROVA_HOME/cloud`, else `$XDG_DATA_HOME/kestrova/cloud`, else
    // `~/.local/share/kestrova/cloud`.
    static std::filesystem::path defaultFolder();
    static constexpr const char* markerName = ".kestrova-account";
    // The name of the threads that touch the folder, so one a folder holds can be told
    // apart among a process's threads.
    static constexpr const char* workerName = "kestrova-cloud";
    // The most a value file holds: a value of the cloud store's at most 1 MiB, after its
    // type line. A larger file is read as no value.
    static constexpr std::uintmax_t maxFileBytes = (std::uintmax_t(1) << 20) + 64;

    // A key's file name and back; fromFileName refuses every name that is not
    // exactly what fileName writes (temporary files, sync tools' conflict copies).
    static std::string fileName(std::string_view key);
    static std::optional<std::string> keyFromFileName(std::string_view name);

    std::optional<CloudValue> value(std::string_view key) const override;
    // A write goes out on the worker. It is kept, and tried again until the folder takes it,
    // whatever these return: false says the folder refused the last write (full, say), so
    // this one waits too.
    bool set(std::string_view key, const CloudValue& value) override;
    bool remove(std::string_view key) override;
    std::vector<std::string> allKeys() const override;
    bool synchronize() override;
    bool isAvailable() const override;
    std::vector<CloudChange> takeChanges() override;

    // For an owner that waits on it (readable when changes may be pending, or when the
    // worker brought something); -1 when there is none. It stays the same descriptor when
    // the store moves.
    int notifyDescriptor() const;

    // Moves the store to another folder, creating it and its marker when missing; what
    // is there becomes what the store holds, reported as no change. Returns false, and
    // stays where it was, when the folder cannot be written or does not answer within the
    // patience. Waits on the new folder only: writes the old one has not taken yet are
    // dropped, and writes from here on go to the new one even while the old one holds.
    bool moveTo(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return folder_; }

    struct Look;
    struct Worker;

private:
    void startWorker();
    void replaceWorker();
    void lookAfresh(bool first);
    bool awaitFirstLook();
    std::optional<std::map<std::string, std::string>> seen(Look& look);
    std::vector<CloudChange> adopt(Look look);
    void sayWhatWasSaid();

    std::filesystem::path folder_;
    std::function<void(const std::string&)> say_;
    std::chrono::milliseconds patience_;
    int descriptor_ = -1;  // epoll over the worker's descriptors; kept across moves
    std::shared_ptr<Worker> worker_;
    std::uint64_t generation_ = 0;  // of the folder, so a look at an old one is dropped
    bool looking_ = false;
    bool stale_ = false;
    bool firstLate_ = false;
    bool available_ = false;
    std::optional<std::string> marker_;
    // What this instance last wrote or reported, so its own writes are not
    // reported back to it as external changes; every answer is read from here.
    std::map<std::string, std::string> known_;
    // Writes handed to the worker and not yet seen by a look, by number.
    std::deque<std::pair<std::uint64_t, std::string>> written_;
    std::uint64_t writes_ = 0;
    // Keys whose writes the folder refused at the last look.
    std::set<std::string> refused_;
    // A folder that could not be listed, or refused a write, is looked at again after a pause
    // rather than at once, which would spin while it stays full.
    static constexpr std::chrono::seconds kRetryPause{1};
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
};

}  // namespace kestrova
