#include "run/analysis_phase.h"

namespace qev {

ExitCode readEntries(AnalysisPhase phase) {
    for (;;) {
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
