#include "parse/index_list_reader.h"

#include "formats/binary_index.h"
#include "formats/text_line.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/line_report.h"
#include "scan/line_reader.h"

namespace qev {

ParsedLine parseIndexLine(ListReader& reader, Entry& entry) {
    ExitCode refusal = kSuccess;
    switch (parseIndexText(reader.lineBuffer, reader.indexText, entry, &refusal)) {
    case LineResult::Skipped: return kSkipLine;
    case LineResult::Refused: return skipReported(reader, refusal);
    case LineResult::Entry: break;
    }
    return kLineReady;
}

ExitCode readIndexList(AnalysisPhase phase) {
    ListReader& reader = phase.reader;
    if (reader.binary && !seekInput(reader.input, kIndexTableSize)) return kSeekError;
    for (;;) {
        ++reader.currentLine;
        LineRead read = readSourceLine(reader.input, reader.lines, reader.lineBuffer);
        if (read != LineRead::Line) return endOfReading(read);
        if (reader.lines.broken) {
            reportBrokenLine(reader);
            continue;
        }
        if (parseIndexLine(reader, phase.entry).skipped) continue;
        if (!takesNoLocation(phase.entry.keyText)) {
            ExitCode code = convertLocation(phase.entry, phase.conversion, phase.location);
            if (code != kSuccess && code != kTagFileNotFound) return code;
        }
        ExitCode code = writeEntry(phase.writer, phase.entry);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
