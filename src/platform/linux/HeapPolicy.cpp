#include "platform/linux/HeapPolicy.h"

#include <malloc.h>

namespace kestrova {

void HeapPolicy::keepFreedMemory() {
    // Setting either also stops the C library from moving the thresholds itself.
    mallopt(M_TRIM_THRESHOLD, keptBytes);
    mallopt(M_MMAP_THRESHOLD, ownMappingFrom);
}

}  // namespace kestrova
