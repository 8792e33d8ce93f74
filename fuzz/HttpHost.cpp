#include "FlowParse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrova::fuzz::checkParser(data, size, kestrova::FlowRules::HTTP::host,
                                kestrova::FlowRules::HTTP::changes);
    return 0;
}
