// One text TAG list line through parseTagLine. The entry's texts must stay
// inside the line buffer (or be one of the state's own texts) and end there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "parse/tag_list_reader.h"
#include "run/run_state.h"
#include "system/console.h"

namespace {

bool insideLine(const qev::RunState& state, const char* text) {
    const char* begin = state.reader.lineBuffer;
    const char* end = begin + qev::kLineBufferSize;
    if (text == state.reader.listJump) return true;
    return text >= begin && text < end && std::memchr(text, 0, static_cast<std::size_t>(end - text)) != nullptr;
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
    // As the line reader gives it: at most 1999 bytes, up to and including a LF.
    std::size_t length = size < qev::kLineBufferSize - 1 ? size : qev::kLineBufferSize - 1;
    if (const void* lf = std::memchr(data, '\n', length))
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data) + 1;
    std::memcpy(state->reader.lineBuffer, data, length);
    state->reader.lineBuffer[length] = '\0';

    qev::ParsedLine result = qev::parseTagLine(state->analysis());
    if (result != qev::kLineReady && result != qev::kSkipLine) std::abort();
    if (result == qev::kLineReady) {
        const qev::Entry& entry = state->entry;
        if (!insideLine(*state, entry.tagFile) || !insideLine(*state, entry.keyText) ||
            !insideLine(*state, entry.locationText))
            std::abort();
        if (entry.locationKind != qev::kLineNumber && entry.locationKind != qev::kFilePointer) std::abort();
    }
    return 0;
}
