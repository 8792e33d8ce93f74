#include <cstdlib>
#include <span>

#include "core/browser/TabProtocol.h"

// The application and the host read frames that a browser extension (or anything of the
// user's) wrote: the reader must hold no more than one frame, and every message it reads
// must come back unchanged through its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrova::TabProtocol;
    constexpr std::size_t maximum = 4096;
    FrameDecoder decoder(maximum);
    std::span<const std::uint8_t> input(data, size);
    std::size_t step = size == 0 ? 1 : data[0] % 16 + 1;
    for (std::size_t at = 0; at < size; at += step) {
        for (const std::string& one : decoder.feed(input.subspan(at, std::min(step, size - at)))) {
            if (one.empty() || one.size() > maximum || !frame(one, maximum)) {
                std::abort();
            }
            if (auto message = decodeFromBrowser(one);
                message && decodeFromBrowser(payload(*message)) != message) {
                std::abort();
            }
            if (auto message = decodeToBrowser(one);
                message && decodeToBrowser(payload(*message)) != message) {
                std::abort();
            }
        }
        if (decoder.buffered() > headerSize + maximum) {
            std::abort();
        }
    }
    return 0;
}
