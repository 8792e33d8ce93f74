#pragma once

namespace kestrova {

// How a long-running process of ours keeps its heap. The application decodes the
// state document (thousands of small values) whenever another process writes it and
// frees the previous one; with the C library's defaults every such free hands the
// top of the heap back to the kernel and the next decode faults the same pages in
// again, which cost more than the decoding itself. Keeping a few megabytes of freed
// memory instead makes a decode cost only its own work.
class HeapPolicy {
public:
    // Up to this much free memory stays at the top of the heap.
    static constexpr int keptBytes = 4 * 1024 * 1024;
    // Allocations below this come from the heap rather than their own mapping, so
    // a large document's buffers are reused too.
    static constexpr int ownMappingFrom = 1024 * 1024;

    // Applies the policy to this process; call once, early in main().
    static void keepFreedMemory();
};

}  // namespace kestrova
