#include <cstdlib>
#include <span>

#include "core/filter/FilterProtocol.h"

// The link's reader takes bytes from another process: it must hold no more than one frame
// and every payload it gives must come back unchanged through frame().
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrova::FilterProtocol;
    constexpr std::size_t maximum = 512;
    FrameDecoder decoder(maximum);
    std::span<const std::uint8_t> input(data, size);
    std::size_t step = size == 0 ? 1 : data[0] % 16 + 1;
    for (std::size_t at = 0; at < size; at += step) {
        for (const std::string& one : decoder.feed(input.subspan(at, std::min(step, size - at)))) {
            if (one.empty() || one.size() > maximum || !frame(one, maximum)) {
                std::abort();
            }
            if (auto message = decode(one); message && decode(payload(*message)) != message) {
                std::abort();
            }
        }
        if (decoder.buffered() > headerSize + maximum) {
            std::abort();
        }
    }
    return 0;
}
