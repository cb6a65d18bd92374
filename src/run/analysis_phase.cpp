/*
 * Passes one shared Entry from reader to optional converter to writer, finishing each before
 * reading the next, and stops at the first failing code.
 */
#include "run/analysis_phase.h"

#include <cstdint>

namespace qev {
namespace {

void countRefusal(ListReader& reader, Refusal why, RefusedLines& refused) {
    // Stops at UINT32_MAX: wrapping to 0 would make finishRun see no refusals in a strict run.
    if (refused.count < UINT32_MAX) ++refused.count;
    // Other refusals, such as BrokenLine, leave keepLineText set, so a later NoEquals or
    // BadLocation line can still be kept.
    if (!reader.keepLineText || (why != Refusal::NoEquals && why != Refusal::BadLocation)) return;
    refused.first = reader.keptLine;
    refused.haveFirst = true;
    reader.keepLineText = false;
}

}  // namespace

ExitCode readEntries(AnalysisPhase phase) {
    for (;;) {
        EntryRead read = nextEntry(phase.reader, phase.entry);
        if (read.status == EntryStatus::End) return kSuccess;
        if (read.status == EntryStatus::Failed) return read.code;
        // A refused line has been reported by the reader.
        if (read.status == EntryStatus::Refused) countRefusal(phase.reader, read.refusal, phase.refused);
        if (read.status != EntryStatus::Entry) continue;
        // Also lets takeLineInPlace work again, as it declines every line while keepLineText is
        // set.
        phase.reader.keepLineText = false;
        if (phase.conversion != None) {
            const ExitCode code = convertLocation(phase.entry, phase.conversion, phase.location);
            if (code != kSuccess) return code;
        }
        const ExitCode code = writeEntry(phase.writer, phase.entry);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
