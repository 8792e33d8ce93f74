#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ports/CloudKeyValueStore.h"

namespace kestrova {

// The cloud store as a folder: one file per key, written by atomic rename, so a
// folder kept in sync between machines (or shared by several instances on one
// machine) carries the values. Changes made by other writers are noticed through
// inotify when the owner calls takeChanges(); the identity marker file names the
// account, and a new marker is an account change.
class FolderCloudKeyValueStore final : public CloudKeyValueStore {
public:
    // Creates the folder and its identity marker when they are missing. `say` hears, once,
    // of a file too large to be a value.
    explicit FolderCloudKeyValueStore(std::filesystem::path folder,
                                      std::function<void(const std::string&)> say = {});
    ~FolderCloudKeyValueStore() override;
    FolderCloudKeyValueStore(const FolderCloudKeyValueStore&) = delete;
    FolderCloudKeyValueStore& operator=(const FolderCloudKeyValueStore&) = delete;

    // `$KESTROVA_HOME/cloud`, else `$XDG_DATA_HOME/kestrova/cloud`, else
    // `~/.local/share/kestrova/cloud`.
    static std::filesystem::path defaultFolder();
    static constexpr const char* markerName = ".kestrova-account";
    // The most a value file holds: a value of the cloud store's at most 1 MiB, after its
    // type line. A larger file is read as no value.
    static constexpr std::uintmax_t maxFileBytes = (std::uintmax_t(1) << 20) + 64;

    // A key's file name and back; fromFileName refuses every name that is not
    // exactly what fileName writes (temporary files, sync tools' conflict copies).
    static std::string fileName(std::string_view key);
    static std::optional<std::string> keyFromFileName(std::string_view name);

    std::optional<CloudValue> value(std::string_view key) const override;
    bool set(std::string_view key, const CloudValue& value) override;
    bool remove(std::string_view key) override;
    std::vector<std::string> allKeys() const override;
    bool synchronize() override;
    bool isAvailable() const override;
    std::vector<CloudChange> takeChanges() override;

    // For an owner that waits on it (readable when changes may be pending); -1 without inotify.
    // It stays the same descriptor when the store moves.
    int notifyDescriptor() const { return inotify_; }

    // Moves the store to another folder, creating it and its marker when missing; what
    // is there becomes what the store holds, reported as no change. Returns false, and
    // stays where it was, when the folder cannot be written.
    bool moveTo(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::optional<std::string> readFile(const std::filesystem::path& path) const;
    std::map<std::string, std::string> snapshot() const;
    void adopt();

    std::filesystem::path folder_;
    int inotify_ = -1;
    int watch_ = -1;
    std::optional<std::string> marker_;
    // What this instance last wrote or reported, so its own writes are not
    // reported back to it as external changes.
    std::map<std::string, std::string> known_;
    std::function<void(const std::string&)> say_;
    mutable std::set<std::string> oversized_;  // said once, while they stay so
};

}  // namespace kestrova
