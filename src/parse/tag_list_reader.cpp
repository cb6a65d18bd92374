#include "parse/tag_list_reader.h"

#include "formats/text_line.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/line_report.h"
#include "parse/tag_list_binary_reader.h"
#include "scan/line_reader.h"

namespace qev {

ParsedLine parseTagLine(AnalysisPhase phase) {
    ListReader& reader = phase.reader;
    ++reader.currentLine;
    ExitCode refusal = kSuccess;
    switch (parseTagText(reader.lineBuffer, phase.entry, &refusal)) {
    case LineResult::Skipped: return kSkipLine;
    case LineResult::Refused: return skipReported(reader, refusal);
    case LineResult::Entry: break;
    }
    // A TAG file that cannot be found leaves the location as written.
    ExitCode code = convertLocation(phase.entry, phase.conversion, phase.location);
    if (code == kTagFileNotFound) return kLineReady;
    return {.code = code};
}

ExitCode readTagList(AnalysisPhase phase) {
    if (phase.reader.binary) return readBinaryTagList(phase);
    for (;;) {
        LineRead read = readSourceLine(phase.reader.input, phase.reader.lines, phase.reader.lineBuffer);
        if (read != LineRead::Line) return endOfReading(read);
        if (phase.reader.lines.broken) {
            ++phase.reader.currentLine;
            reportBrokenLine(phase.reader);
            continue;
        }
        ParsedLine parsed = parseTagLine(phase);
        if (parsed.skipped) continue;
        if (parsed.code != kSuccess) return parsed.code;
        ExitCode code = writeEntry(phase.writer, phase.entry);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
