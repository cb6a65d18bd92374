// A whole binary index through the analysis loop, written as a text TAG list to
// the null device.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz_support.h"
#include "run/run_state.h"

// The console is silenced and the scratch directory entered before the first input runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qev::fuzz::setUpFileTarget(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh state for each input keeps one run from leaving anything behind for the next.
    auto state = std::make_unique<qev::RunState>();
    qev::RunMode& mode = state->mode;
    mode.inputKind = qev::IndexList;
    mode.outputFormat = qev::Text;
    mode.outputKind = qev::TagList;
    mode.conversion = qev::None;
    state->reader.kind = qev::IndexList;
    state->reader.binary = true;
    state->writer.modeFlags = qev::kInputBinary | qev::kInputIndex;
    int input = qev::fuzz::memoryFile(data, size);
    qev::attachListReader(state->reader, input);
    // The null device's descriptor is opened once and shared by all inputs, so the end of the run
    // flushes this output and does not close it.
    qev::attachOutput(state->writer.output, qev::fuzz::nullDevice());

    qev::ExitCode code = qev::readEntries(state->analysis());
    // Fuzzed bytes may end in a read error; any other failure code counts as a finding and aborts.
    switch (code) {
    case qev::kSuccess:
    case qev::kReadError: break;
    default: std::abort();
    }
    qev::flushOutput(state->writer.output);
    qev::closeListReader(state->reader);
    return 0;
}
