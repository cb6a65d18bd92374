#include "parse/index_list_reader.h"

#include <cstring>

#include "formats/binary_index.h"
#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/line_report.h"
#include "scan/byte_scan.h"
#include "scan/line_reader.h"
#include "scan/location_scan.h"

namespace qev {
namespace {

constexpr int kSkip = -2;

int refuse(RunState& state, ExitCode code) {
    reportLineError(state, code);
    return kSkip;
}

bool takesNoLocation(const char* key) { return key[0] == '>' || key[0] == '$'; }

}  // namespace

int parseIndexLine(RunState& state) {
    Entry& entry = state.entry;
    char* key = skipSet(state.lineBuffer, kBlanks);
    if (inSet(*key, ";\r")) return kSkip;

    char* end = findFirstOf(key, " =\t\r");
    if (*end == '\r' || *end == '\0') {
        *end = '\0';
        return refuse(state, kInvalidCommand);
    }
    if (*end != '=') {
        *end = '\0';
        end = skipSet(end + 1, kBlanks);
        if (*end != '=') return refuse(state, kInvalidCommand);
    }
    *end = '\0';
    char* name = skipSet(end + 1, kBlanks);
    if (*name == '\r') return refuse(state, kInvalidCommand);
    entry.tagFile = name;

    char* rest = state.emptyText;
    if (takesNoLocation(key)) {
        entry.location = 0;
        entry.locationText = state.emptyText;
    } else {
        LocationScan scan;
        scanLocation(name, false, scan);
        entry.locationKind = scan.locationKind;
        if (scan.unclosed) return refuse(state, kInvalidLineNumber);
        entry.locationText = scan.digits;
        if (!readLocationDigits(scan, &entry.location)) return refuse(state, kInvalidLineNumber);
        char* delimiter = scan.delimiter;
        bool endedAtColon = scan.endedAtColon;

        rest = findFirstOf(delimiter, " \t\r:");
        if (endedAtColon || *rest == ':') ++rest;
    }

    // keyText: the key, then a blank and the rest of the line when there is any.
    std::size_t keyLength = std::strlen(key);
    std::size_t restLength = std::strlen(rest);
    char* text = state.indexText;
    std::memcpy(text, key, keyLength);
    if (restLength > 0) {
        text[keyLength] = ' ';
        std::memcpy(text + keyLength + 1, rest, restLength);
        text[keyLength + 1 + restLength] = '\0';
    } else {
        text[keyLength] = '\0';
    }
    entry.keyText = text;
    return 0;
}

ExitCode readIndexList(RunState& state) {
    if ((state.mode.modeFlags & kInputBinary) && !seekInput(state.input, kIndexTableSize)) return kSeekError;
    for (;;) {
        ++state.currentLine;
        int result = readLine(state.input, state.lineBuffer);
        if (result == kReadFailed) return kReadError;
        if (result == kEndOfInput) return kSuccess;
        if (parseIndexLine(state) != 0) continue;
        if (!takesNoLocation(state.entry.keyText)) {
            ExitCode code = convertLocation(state);
            if (code != kSuccess && code != kTagFileNotFound) return code;
        }
        ExitCode code = writeEntry(state);
        if (code != kSuccess) return code;
    }
}

}  // namespace qev
