#include "run/run_driver.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "output/output_modes.h"
#include "parse/list_reader.h"
#include "run/analysis_phase.h"
#include "scan/decimal.h"
#include "scan/utf8.h"
#include "system/console.h"
#include "system/messages.h"
#include "system/platform.h"

namespace qev {
namespace {

std::string makeWorkFileName(unsigned long pid) {
    std::string name = "QEV#";
    appendNumber(name, static_cast<std::uint32_t>(pid % 10000000u), 7);
    return name;
}

// The folder a work file goes to where the current directory refuses it:
// $TMPDIR, or /tmp when that is unset or empty; with its closing "/".
std::string temporaryFolder() {
    const char* folder = platform::ops().environment("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (path.back() != '/') path.push_back('/');
    return path;
}

// True when the run's entries go into a work file: a binary index is built
// from one, and -D keeps them there.
bool needsWorkFile(const RunState& state) {
    return state.mode.workDump != 0 || outputModeOf(state.mode.modeFlags).build != nullptr;
}

// Removes an output file that this run created a moment ago and then could
// not use, so that a failed run leaves no empty file behind. Only while the
// name still holds that file and it is still empty: anything else is no
// longer the run's own.
void removeCreatedOutput(const char* name, const platform::FileIdentity& made) {
    platform::FileIdentity now;
    if (platform::ops().identifyPath(name, &now) == 0 && now.device == made.device && now.inode == made.inode &&
        now.size == 0)
        platform::ops().remove(name);
}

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
    if (code == kSuccess && output.build != nullptr) code = output.build(state.writer, state.entry);
    if (code == kSuccess) code = closeOutput(state.writer.workFile);
    if (code == kSuccess) code = closeOutput(state.writer.output);
    if (code != kSuccess) return exitWithMessage(state, code);
    if (!state.mode.workDump && !state.writer.workFileName.empty()) {
        platform::ops().removeOnSignal(nullptr);
        platform::ops().remove(state.writer.workFileName.c_str());
    }
    return exitWithMessage(state, kSuccess);
}

// Closes what is still open once the run has ended and its message is out,
// so that a caller running QEV more than once keeps no descriptors.
void releaseFiles(RunState& state) {
    platform::ops().removeOnSignal(nullptr);
    closeListReader(state.reader);
    if (state.writer.output.fd >= 0) closeOutput(state.writer.output);
    if (state.writer.workFile.fd >= 0) closeOutput(state.writer.workFile);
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
// none is left; so the run ends here, as any failed run ends: the output and
// the work file keep what was written, and the message needs no memory.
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

// A text list is read as UTF-8 with -U; without it, one whose first bytes
// (those read to detect its form) look like UTF-8 gets a warning that names
// the option. A binary list is read as it is either way.
void takeTextCharacterSet(RunState& state, const unsigned char* firstBytes, std::size_t size) {
    if (state.reader.binary) return;
    state.reader.lines.utf8 = state.mode.utf8 != 0;
    if (!state.reader.lines.utf8 && looksLikeUtf8(firstBytes, size)) printUtf8Warning(state.mode.inputName.c_str());
}

}  // namespace

ExitCode detectInputForm(RunState& state) {
    RunMode& mode = state.mode;
    ListReader& reader = state.reader;
    const auto kind = static_cast<ListKind>(mode.inputKind);
    ExitCode code = startListReader(reader, kind);
    if (code != kSuccess) return code;
    mode.modeFlags = modeFlagsOf(mode, reader.binary);
    printSummary(*outputMode(kind == IndexList, reader.binary).kindName, mode.inputName.c_str(),
                 *outputModeOf(mode.modeFlags).kindName, mode.outputName.c_str());
    takeTextCharacterSet(state, reader.head, reader.headSize);
    return kSuccess;
}

ExitCode openOutputFile(RunState& state) {
    const char* name = state.mode.outputName.c_str();
    platform::FileIdentity byName;
    platform::FileIdentity input;
    platform::FileIdentity output;
    if (platform::ops().identifyPath(state.mode.inputName.c_str(), &byName) != 0) return kSeekError;
    if (platform::ops().identifyOpen(state.reader.input.fd, &input) != 0) return kSeekError;
    bool created = false;
    int fd = platform::ops().openOutput(name, &created);
    bool refused = fd < 0;
    if (!refused) {
        bool known = platform::ops().identifyOpen(fd, &output) == 0;
        // Only a regular file is locked: a device or a pipe is not truncated
        // either, and a lock on one would make every run that writes there
        // wait for whoever holds it. A file system without locks is written
        // unlocked.
        refused = !known || (output.device == input.device && output.inode == input.inode) ||
                  (output.regular && platform::ops().lockForWriting(fd) == platform::LockResult::Failed);
        if (refused) {
            if (known && created) removeCreatedOutput(name, output);
            platform::ops().close(fd);
        }
    }
    if (refused) {
        printOpenFailure(text::kOutputFile, name);
        return kOpenFailed;
    }
    attachOutput(state.writer.output, fd);
    // The output is emptied only once every file of the run is open.
    if (needsWorkFile(state)) {
        ExitCode code = createWorkFile(state);
        if (code != kSuccess) {
            if (created) removeCreatedOutput(name, output);
            return code;
        }
    }
    if (output.regular && platform::ops().truncate(fd) != 0) {
        // The work file made a moment ago is empty and ours: it goes, as
        // though the output had failed before it was made.
        if (state.writer.workFile.fd >= 0) {
            platform::ops().removeOnSignal(nullptr);
            closeOutput(state.writer.workFile);
            platform::ops().remove(state.writer.workFileName.c_str());
        }
        if (created) removeCreatedOutput(name, output);
        printOpenFailure(text::kOutputFile, name);
        return kOpenFailed;
    }
    return kSuccess;
}

ExitCode createWorkFile(RunState& state) {
    const std::string name = makeWorkFileName(platform::ops().processId());
    std::string& path = state.writer.workFileName;
    path = name;
    // Created new, so that a file, link or FIFO that already has the name
    // (another run's dump, the input itself) is never written or removed.
    // A stopping signal removes it from the moment it exists.
    platform::ops().holdSignals(true);
    int fd = platform::ops().open(path.c_str(), platform::OpenMode::CreateNew);
    if (fd < 0 && !state.mode.workDump && platform::refusedByDirectory(platform::lastOpenError())) {
        // Without -D nobody sees the work file, so a current directory that
        // may not be written (read-only media, a tree of another user) need
        // not stop the run: it goes to the temporary folder instead.
        path = temporaryFolder() + name;
        fd = platform::ops().open(path.c_str(), platform::OpenMode::CreateNew);
    }
    if (fd >= 0 && !state.mode.workDump) platform::ops().removeOnSignal(path.c_str());
    platform::ops().holdSignals(false);
    if (fd < 0) {
        printOpenFailure(text::kTemporaryFile, path.c_str());
        return kOpenFailed;
    }
    attachOutput(state.writer.workFile, fd);
    return kSuccess;
}

ExitCode runAnalysisPhase(RunState& state) {
    EntryWriter& writer = state.writer;
    writer.modeFlags = state.mode.modeFlags;
    writer.workDump = state.mode.workDump != 0;
    const OutputMode& output = outputModeOf(writer.modeFlags);
    ExitCode code = output.preamble(writer);
    if (code != kSuccess) return code;
    state.reader.currentLine = 0;
    state.reader.reportRefusals = true;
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

int exitWithMessage(RunState& state, ExitCode code) {
    if (code != kSuccess) {
        // Nothing is undone: the output and the work file keep what was written.
        if (state.writer.output.fd >= 0) flushOutput(state.writer.output);
        if (state.writer.workFile.fd >= 0) closeOutput(state.writer.workFile);
    }
    const LocationState& location = state.location;
    if (code == kSuccess && location.unconvertedCount > 0)
        printUnconverted(location.unconvertedCount, location.firstUnconvertedName.c_str());
    if (code != kOpenFailed) printExitMessage(code, state.entry.tagFile != nullptr ? state.entry.tagFile : "");
    flushConsole();
    return code;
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
