#include "run/run_driver.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "output/output_modes.h"
#include "parse/list_reader.h"
#include "run/analysis_phase.h"
#include "run/run_end.h"
#include "run/run_files.h"
#include "system/console.h"
#include "system/messages.h"
#include "system/platform.h"

namespace qev {
namespace {

int runSteps(RunState& state, int argc, const char* const* argv) {
    // Help or version text that did not reach standard output is a failed
    // write like any other, and ends with its message.
    switch (findInfoRequest(argc, argv)) {
    case InfoRequest::Help: return printHelp() ? kSuccess : exitWithMessage(state, kWriteError);
    case InfoRequest::Version: return printVersion() ? kSuccess : exitWithMessage(state, kWriteError);
    case InfoRequest::None: break;
    }
    printBanner();
    const char* refused = nullptr;
    if (parseCommandLine(argc, argv, state.mode, &refused) != 0) {
        if (refused != nullptr) printRefusedArgument(refused);
        return exitWithMessage(state, kUsage);
    }
    setQuiet(state.mode.quiet != 0);
    if (!openListReader(state.reader, state.mode.inputName.c_str())) {
        printOpenFailure(text::kInputFile, state.mode.inputName.c_str());
        return exitWithMessage(state, kOpenFailed);
    }
    ExitCode code = detectInputForm(state);
    if (code == kSuccess) code = openOutputFile(state);
    if (code != kSuccess) return exitWithMessage(state, code);
    setBatchRecordCount(state.writer.outputHeader, 0);
    startTagFileTable(state.writer.outputHeader, state.writer.outputTable);

    code = runAnalysisPhase(state);
    const OutputMode& output = outputModeOf(state.mode.modeFlags);
    if (code == kSuccess && output.build != nullptr) code = output.build(state.writer);
    if (code == kSuccess) code = closeOutput(state.writer.workFile);
    if (code != kSuccess) return exitWithMessage(state, code);
    return finishRun(state);
}

// Sets up what every run relies on before it opens a file: descriptors 0, 1
// and 2 are open (on /dev/null where they were closed) and the signals are
// caught. False when the system refuses either.
bool prepareProcess() {
    return platform::ops().openStandardDescriptors() == 0 && platform::ops().catchSignals() == 0;
}

// The run in progress, for the end of a run that has run out of memory.
RunState* running = nullptr;

// Called when an allocation fails, wherever it is. Throwing std::bad_alloc
// would need memory too (the exception itself), and the run would abort where
// none is left; so the run ends here, as any failed run ends (a new output
// removed; an output written in place and the work file keep what was
// written), and the message needs no memory.
[[noreturn]] void endForLackOfMemory() {
    int status = kNoMemory;
    if (running != nullptr) {
        status = exitWithMessage(*running, kNoMemory);
        releaseFiles(*running);
    } else {
        // Not even the run's state could be had: the banner is still to come.
        printBanner();
        printExitMessage(kNoMemory, "");
        flushConsole();
    }
    std::_Exit(status);
}

// Puts endForLackOfMemory in place for one run, and what was there back after it.
class MemoryGuard {
public:
    MemoryGuard() : saved_(std::set_new_handler(endForLackOfMemory)) {}
    ~MemoryGuard() {
        std::set_new_handler(saved_);
        running = nullptr;
    }
    MemoryGuard(const MemoryGuard&) = delete;
    MemoryGuard& operator=(const MemoryGuard&) = delete;

private:
    std::new_handler saved_;
};

}  // namespace

ExitCode runAnalysisPhase(RunState& state) {
    EntryWriter& writer = state.writer;
    writer.modeFlags = state.mode.modeFlags;
    writer.workDump = state.mode.workDump != 0;
    const OutputMode& output = outputModeOf(writer.modeFlags);
    ExitCode code = output.preamble(writer);
    if (code != kSuccess) return code;
    state.reader.currentLine = 0;
    state.reader.reportRefusals = true;
    state.reader.keepLineText = !state.reader.binary;
    writer.entryCount = 0;
    printProgress(text::kAnalysis);
    code = readEntries(state.analysis());
    if (code != kSuccess) return code;
    // A binary index is built from the work file through the same descriptor,
    // which the driver closes after the build.
    code = output.build != nullptr ? flushOutput(writer.workFile) : closeOutput(writer.workFile);
    if (code != kSuccess) return code;
    if (output.endAnalysis != nullptr) {
        code = output.endAnalysis(writer);
        if (code != kSuccess) return code;
    }
    printDone(writer.entryCount, text::kTagKind, text::kAnalysed);
    return kSuccess;
}

int runQev(int argc, const char* const* argv) {
    bool prepared = prepareProcess();
    startConsole();
    if (!prepared) {
        printBanner();
        printExitMessage(kUndefinedError, "");
        flushConsole();
        return kUndefinedError;
    }
    MemoryGuard guard;
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    running = state.get();
    int status = runSteps(*state, argc, argv);
    releaseFiles(*state);
    return status;
}

}  // namespace qev
