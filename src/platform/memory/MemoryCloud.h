#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ports/CloudKeyValueStore.h"

namespace kestrova {

// One cloud account held in memory. Each device gets its own store onto the
// shared map; a write by one device reaches every other device as an external
// change, so a test can play several devices and a phone.
class MemoryCloud {
public:
    class Device;

    MemoryCloud();
    std::unique_ptr<CloudKeyValueStore> device();
    // Every device sees an account change and an emptied store.
    void changeAccount();
    void setAvailable(bool available);
    // Writes fail while set, as a full or refusing store would.
    void setFailingWrites(bool failing);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace kestrova
