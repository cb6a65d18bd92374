#include "parse/tag_list_reader.h"

#include <cstring>

#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/line_report.h"
#include "parse/tag_list_binary_reader.h"
#include "scan/byte_scan.h"
#include "scan/line_reader.h"
#include "scan/location_scan.h"

namespace qev {

int parseTagLine(RunState& state) {
    Entry& entry = state.entry;
    entry.locationKind = kLineNumber;
    ++state.currentLine;
    char* name = skipSet(state.lineBuffer, kBlanks);
    entry.tagFile = name;
    if (inSet(*name, ";\r")) return kSkipLine;

    LocationScan scan;
    scanLocation(name, true, scan);
    entry.locationKind = scan.locationKind;
    if (scan.unclosed) {
        reportLineError(state, kInvalidLineNumber);
        return kSkipLine;
    }
    entry.locationText = scan.digits;
    bool parsed = readLocationDigits(scan, &entry.location);
    char* delimiter = scan.delimiter;

    char* comment;
    if (scan.endedAtColon || *delimiter == ':') comment = delimiter + 1;
    else if (*delimiter == '\0') comment = delimiter;
    else comment = skipSet(delimiter + 1, kBlanks);
    if (*comment == ':') ++comment;
    if (char* cr = std::strchr(comment, '\r')) *cr = '\0';
    entry.keyText = comment;

    if (!parsed) {
        reportLineError(state, kInvalidLineNumber);
        return kSkipLine;
    }
    ExitCode code = convertLocation(state);
    return code == kTagFileNotFound ? 0 : static_cast<int>(code);
}

ExitCode readTagList(RunState& state) {
    if (state.mode.modeFlags & kInputBinary) return readBinaryTagList(state);
    for (;;) {
        int result = readLine(state.input, state.lineBuffer);
        if (result == kReadFailed) return kReadError;
        if (result == kEndOfInput) return kSuccess;
        int parsed = parseTagLine(state);
        if (parsed == kSkipLine) continue;
        if (parsed != 0) return static_cast<ExitCode>(parsed);
        ExitCode code = writeEntry(state);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
