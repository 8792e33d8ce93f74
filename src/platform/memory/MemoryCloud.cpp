/*
 * Simulates several devices on one key-value account. The stores handed out by device() hold the
 * same Shared state, so a value written through one is at once readable through the others. A
 * successful write also queues a change in the other live stores, where it waits until
 * takeChanges() empties that store's queue. Availability and write failure are switches on the
 * shared state and therefore affect all devices together.
 */
#include "platform/memory/MemoryCloud.h"

#include <algorithm>
#include <utility>

namespace kestrova {

struct MemoryCloud::Shared {
    std::map<std::string, CloudValue, std::less<>> values;
    // Plain pointers that own nothing: a Device adds itself when constructed and takes itself out
    // when destroyed.
    std::vector<Device*> devices;
    bool available = true;
    bool failingWrites = false;
};

class MemoryCloud::Device final : public CloudKeyValueStore {
public:
    explicit Device(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
        shared_->devices.push_back(this);
    }
    // Without this, tellOthers() and changeAccount() would call receive() on a destroyed store.
    // The shared_ptr keeps the list alive here even if the MemoryCloud went first.
    ~Device() override { std::erase(shared_->devices, this); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::optional<CloudValue> value(std::string_view key) const override {
        auto found = shared_->values.find(key);
        if (found == shared_->values.end())
            return std::nullopt;
        return found->second;
    }
    bool set(std::string_view key, const CloudValue& value) override {
        if (shared_->failingWrites)
            return false;
        shared_->values.insert_or_assign(std::string(key), value);
        // Sent even when the new value equals the old one; the writing device gets no change of
        // its own.
        tellOthers(key);
        return true;
    }
    bool remove(std::string_view key) override {
        if (shared_->failingWrites)
            return false;
        auto found = shared_->values.find(key);
        // Removing an absent key succeeds but tells nobody, since nothing changed.
        if (found == shared_->values.end())
            return true;
        shared_->values.erase(found);
        tellOthers(key);
        return true;
    }
    std::vector<std::string> allKeys() const override {
        std::vector<std::string> keys;
        for (const auto& entry : shared_->values)
            keys.push_back(entry.first);
        return keys;
    }
    bool synchronize() override { return shared_->available; }
    bool isAvailable() const override { return shared_->available; }
    std::vector<CloudChange> takeChanges() override { return std::exchange(changes_, {}); }

    void receive(CloudChange change) { changes_.push_back(std::move(change)); }

private:
    void tellOthers(std::string_view key) {
        for (Device* other : shared_->devices)
            if (other != this)
                other->receive({static_cast<std::int64_t>(CloudChangeReason::serverChange),
                                {std::string(key)}});
    }

    std::shared_ptr<Shared> shared_;
    std::vector<CloudChange> changes_;
};

MemoryCloud::MemoryCloud() : shared_(std::make_shared<Shared>()) {}

std::unique_ptr<CloudKeyValueStore> MemoryCloud::device() {
    return std::make_unique<Device>(shared_);
}

void MemoryCloud::changeAccount() {
    // The keys are gathered before the map is cleared, because the change must name what
    // disappeared. With "a" and "b" stored, all devices, none excepted, receive one change listing
    // both.
    std::vector<std::string> keys;
    for (const auto& entry : shared_->values)
        keys.push_back(entry.first);
    shared_->values.clear();
    for (Device* device : shared_->devices)
        device->receive({static_cast<std::int64_t>(CloudChangeReason::accountChange), keys});
}

void MemoryCloud::setAvailable(bool available) {
    shared_->available = available;
}

void MemoryCloud::setFailingWrites(bool failing) {
    shared_->failingWrites = failing;
}

}  // namespace kestrova
