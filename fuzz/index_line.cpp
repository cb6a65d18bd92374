// One text index line through parseIndexLine. The TAG file name must stay
// inside the line buffer and the entry's text inside the index text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "parse/index_list_reader.h"
#include "run/run_state.h"
#include "system/console.h"

namespace {

bool insideBuffer(const char* text, const char* begin, std::size_t size) {
    return text >= begin && text < begin + size &&
           std::memchr(text, 0, static_cast<std::size_t>(begin + size - text)) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qev::fuzz::quietConsole();
    qev::fuzz::confineToCurrentDirectory();
    qev::startConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto state = std::make_unique<qev::RunState>();
    state->mode.conversion = qev::None;
    state->mode.inputKind = qev::IndexList;
    state->writer.modeFlags = qev::kInputIndex;
    std::size_t length = size < qev::kLineBufferSize - 1 ? size : qev::kLineBufferSize - 1;
    if (const void* lf = std::memchr(data, '\n', length))
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data) + 1;
    std::memcpy(state->reader.lineBuffer, data, length);
    state->reader.lineBuffer[length] = '\0';

    qev::ParsedLine result = qev::parseIndexLine(state->reader, state->entry);
    if (result != qev::kLineReady && result != qev::kSkipLine) std::abort();
    if (result == qev::kLineReady) {
        const qev::Entry& entry = state->entry;
        if (!insideBuffer(entry.tagFile, state->reader.lineBuffer, qev::kLineBufferSize)) std::abort();
        const char* text = state->reader.indexText;
        if (entry.keyText != text || !insideBuffer(entry.keyText, text, qev::kIndexTextSize))
            std::abort();
        if (!insideBuffer(entry.locationText, state->reader.lineBuffer, qev::kLineBufferSize))
            std::abort();
    }
    return 0;
}
