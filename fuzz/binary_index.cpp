// A whole binary index through readIndexList, written as a text TAG list to
// the null device.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "fuzz_support.h"
#include "parse/index_list_reader.h"
#include "run/run_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qev::fuzz::setUpFileTarget(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto state = std::make_unique<qev::RunState>();
    qev::RunMode& mode = state->mode;
    mode.inputKind = qev::IndexList;
    mode.outputFormat = qev::Text;
    mode.outputKind = qev::TagList;
    mode.conversion = qev::None;
    state->reader.binary = true;
    state->writer.modeFlags = qev::kInputBinary | qev::kInputIndex;
    int input = qev::fuzz::memoryFile(data, size);
    qev::attachInput(state->reader.input, input);
    qev::attachOutput(state->writer.output, qev::fuzz::nullDevice());

    qev::ExitCode code = qev::readIndexList(state->analysis());
    switch (code) {
    case qev::kSuccess:
    case qev::kSeekError:
    case qev::kReadError: break;
    default: std::abort();
    }
    qev::flushOutput(state->writer.output);
    ::close(input);
    return 0;
}
