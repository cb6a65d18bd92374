#include "parse/index_list_reader.h"

#include "formats/binary_index.h"
#include "formats/text_line.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "scan/line_reader.h"

namespace qev {

ParsedLine parseIndexLine(RunState& state) {
    ExitCode refusal = kSuccess;
    switch (parseIndexText(state.lineBuffer, state.indexText, state.entry, &refusal)) {
    case LineResult::Skipped: return kSkipLine;
    case LineResult::Refused: return skipReported(state, refusal);
    case LineResult::Entry: break;
    }
    return kLineReady;
}

ExitCode readIndexList(RunState& state) {
    if ((state.mode.modeFlags & kInputBinary) && !seekInput(state.input, kIndexTableSize)) return kSeekError;
    for (;;) {
        ++state.currentLine;
        LineRead read = readLine(state.input, state.lineBuffer);
        if (read != LineRead::Line) return endOfReading(read);
        if (parseIndexLine(state).skipped) continue;
        if (!takesNoLocation(state.entry.keyText)) {
            ExitCode code = convertLocation(state);
            if (code != kSuccess && code != kTagFileNotFound) return code;
        }
        ExitCode code = writeEntry(state);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
