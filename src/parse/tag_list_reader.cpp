#include "parse/tag_list_reader.h"

#include "formats/text_line.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/line_report.h"
#include "parse/tag_list_binary_reader.h"
#include "scan/line_reader.h"

namespace qev {

ParsedLine parseTagLine(RunState& state) {
    ++state.currentLine;
    ExitCode refusal = kSuccess;
    switch (parseTagText(state.lineBuffer, state.entry, &refusal)) {
    case LineResult::Skipped: return kSkipLine;
    case LineResult::Refused: return skipReported(state, refusal);
    case LineResult::Entry: break;
    }
    // A TAG file that cannot be found leaves the location as written.
    ExitCode code = convertLocation(state);
    if (code == kTagFileNotFound) return kLineReady;
    return {.code = code};
}

ExitCode readTagList(RunState& state) {
    if (state.mode.modeFlags & kInputBinary) return readBinaryTagList(state);
    for (;;) {
        LineRead read = readLine(state.input, state.lineBuffer);
        if (read != LineRead::Line) return endOfReading(read);
        ParsedLine parsed = parseTagLine(state);
        if (parsed.skipped) continue;
        if (parsed.code != kSuccess) return parsed.code;
        ExitCode code = writeEntry(state);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
