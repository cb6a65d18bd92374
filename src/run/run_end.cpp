#include "run/run_end.h"

#include <array>

#include "formats/list_form.h"
#include "formats/text_line.h"
#include "run/run_files.h"
#include "system/console.h"
#include "system/platform.h"

namespace qev {
namespace {

// How many TAG files that left entries unconverted are named one by one.
constexpr std::size_t kUnconvertedFilesNamed = 10;

// Gives the new file the output's name in one rename; a stopping signal
// after it leaves the new output in place. 0, or 9 when the rename fails.
ExitCode replaceOutput(RunState& state) {
    OutputReplacement& replacement = state.replacement;
    if (replacement.newName.empty()) return kSuccess;
    platform::ops().holdSignals(true);
    const bool renamed = platform::ops().rename(replacement.newName.c_str(), replacement.finalName.c_str()) == 0;
    if (renamed) {
        platform::ops().removeOutputOnSignal(nullptr);
        replacement = {};
    }
    platform::ops().holdSignals(false);
    return renamed ? kSuccess : kWriteError;
}

// True when a text list gave no entry and its first line refused for its key
// or location reads as an entry of the other kind of list: a TAG list given
// to an I mode, or an index given to a T mode.
bool looksLikeOtherKind(const RunState& state) {
    if (state.reader.binary || state.writer.entryCount != 0 || !state.refused.haveFirst) return false;
    std::array<char, kLineBufferSize> line{};
    state.refused.first.copy(line.data(), line.size() - 1);
    std::array<char, kIndexTextSize> text{};
    Entry entry;
    const EntryRead read = state.mode.inputKind == IndexList ? parseTagText(line.data(), entry)
                                                             : parseIndexText(line.data(), text.data(), entry);
    return read.status == EntryStatus::Entry;
}

// The line that counts the entries left unconverted, then their TAG files.
void tellUnconverted(const LocationState& location) {
    if (location.unconvertedCount == 0) return;
    printUnconverted(location.unconvertedCount, location.firstUnconvertedName.c_str());
    const std::vector<UnconvertedFile>& files = location.unconvertedFiles;
    const std::size_t named = files.size() < kUnconvertedFilesNamed ? files.size() : kUnconvertedFilesNamed;
    for (std::size_t i = 0; i < named; ++i) printUnconvertedFile(files[i].count, files[i].listedName.c_str());
    if (files.size() > named) printMoreUnconvertedFiles(static_cast<std::uint32_t>(files.size() - named));
}

}  // namespace

int finishRun(RunState& state) {
    const bool incomplete = state.mode.strict != 0 && (state.refused.count > 0 || state.location.unconvertedCount > 0);
    ExitCode code = closeOutput(state.writer.output);
    if (code == kSuccess && !incomplete) code = replaceOutput(state);
    if (code != kSuccess) return exitWithMessage(state, code);
    if (!state.mode.workDump && !state.writer.workFileName.empty()) {
        platform::ops().removeOnSignal(nullptr);
        platform::ops().remove(state.writer.workFileName.c_str());
    }
    discardNewOutput(state);
    return exitWithMessage(state, incomplete ? kIncomplete : kSuccess);
}

int exitWithMessage(RunState& state, ExitCode code) {
    const bool endedWell = code == kSuccess || code == kIncomplete;
    if (!endedWell) {
        // A new output goes; an output written in place and the work file
        // keep what was written.
        if (!state.replacement.newName.empty()) discardNewOutput(state);
        else if (state.writer.output.fd >= 0) flushOutput(state.writer.output);
        if (state.writer.workFile.fd >= 0) closeOutput(state.writer.workFile);
    }
    const bool binaryOutput = (state.mode.modeFlags & kOutputBinary) != 0;
    if ((endedWell || (code == kNoValidData && binaryOutput)) && looksLikeOtherKind(state))
        printLooksLikeOtherKind(state.mode.inputName.c_str(), state.mode.inputKind != IndexList);
    if (endedWell) tellUnconverted(state.location);
    if (code != kOpenFailed) printExitMessage(code, state.entry.tagFile != nullptr ? state.entry.tagFile : "");
    flushConsole();
    return code;
}

void releaseFiles(RunState& state) {
    platform::ops().removeOnSignal(nullptr);
    discardNewOutput(state);
    closeListReader(state.reader);
    if (state.writer.output.fd >= 0) closeOutput(state.writer.output);
    if (state.writer.workFile.fd >= 0) closeOutput(state.writer.workFile);
}

}  // namespace qev
