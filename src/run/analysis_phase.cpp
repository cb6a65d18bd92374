#include "run/analysis_phase.h"

namespace qev {
namespace {

constexpr std::uint64_t kLastStretch = 1ULL << 30;

// True when the reader stands where the pipeline can take the list up: at
// the start of a line, not just after a CR that an LF would belong to.
bool pipelineMayStart(const ListReader& reader, std::uint64_t readerUntil) {
    const std::uint64_t at = tellInput(reader.input);
    return at >= readerUntil && reader.input.crEndsAt != at && !reader.input.failed &&
           reader.failure == kSuccess;
}

// Waits for the output to be emptied, before the reader writes an entry
// itself; false when it could not be.
bool awaitEmptiedOutput(AnalysisPhase& phase) {
    if (phase.emptying == nullptr) return true;
    if (phase.emptying->wait() != 0) return false;
    phase.emptying = nullptr;
    return true;
}

}  // namespace

ExitCode readEntries(AnalysisPhase phase) {
    std::uint64_t readerUntil = 0;
    std::uint64_t stretch = textPipelineSettings().readerStretch;
    for (;;) {
        if (phase.pipeline != nullptr && pipelineMayStart(phase.reader, readerUntil)) {
            ExitCode code = phase.pipeline->run(phase.reader, phase.writer, phase.location);
            if (code != kSuccess) return code;
            readerUntil = tellInput(phase.reader.input) + stretch;
            if (stretch < kLastStretch) stretch *= 2;  // 0 stays 0: the pipeline takes up the next line
        }
        if (!awaitEmptiedOutput(phase)) return kOpenFailed;
        EntryRead read = nextEntry(phase.reader, phase.entry);
        if (read.status == EntryStatus::End) return kSuccess;
        if (read.status == EntryStatus::Failed) return read.code;
        if (read.status != EntryStatus::Entry) continue;  // a refused line, reported by the reader
        // A TAG file that cannot be found leaves the location as written.
        ExitCode code = convertLocation(phase.entry, phase.conversion, phase.location);
        if (code != kSuccess && code != kTagFileNotFound) return code;
        code = writeEntry(phase.writer, phase.entry);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
