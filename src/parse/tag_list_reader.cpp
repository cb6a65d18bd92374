#include "parse/tag_list_reader.h"

#include <cstring>

#include "locate/location_converter.h"
#include "output/entry_writer.h"
#include "parse/line_report.h"
#include "parse/tag_list_binary_reader.h"
#include "scan/byte_scan.h"
#include "scan/decimal.h"
#include "scan/line_reader.h"

namespace qev {

int parseTagLine(RunState& state) {
    Entry& entry = state.entry;
    entry.locationKind = kLineNumber;
    ++state.currentLine;
    char* name = skipSet(state.lineBuffer, kBlanks);
    entry.tagFile = name;
    if (inSet(*name, ";\r")) return kSkipLine;

    char* digits = nullptr;     // where the location's digits start
    char* delimiter = nullptr;  // the byte that ends them
    bool endedAtColon = false;
    bool badLocation = false;
    for (char* p = name;;) {
        char c = *p;
        if (c == '\0') {
            digits = delimiter = p;
            break;
        }
        if (c == '(' || c == '<') {
            *p = '\0';
            if (c == '<') entry.locationKind = kFilePointer;
            digits = p + 1;
            delimiter = std::strchr(digits, c == '(' ? ')' : '>');
            if (delimiter == nullptr) badLocation = true;
            break;
        }
        if (c == ':' && p == name + 1) {
            ++p;  // a drive letter, as in A:FILE.TXT
            continue;
        }
        if (c == ':') {
            *p = '\0';
            endedAtColon = true;
            digits = delimiter = p;
            break;
        }
        if (c == '\r') {
            *p++ = '\0';
            continue;
        }
        if (c == ' ' || c == '\t') {
            *p = '\0';
            char* next = skipSet(p + 1, kBlanks);
            if (*next == '(' || *next == '<') {
                p = next;
                continue;
            }
            digits = next;
            delimiter = findFirstOf(next, " \t:\r");
            if (*delimiter == '\r') *delimiter = '\0';
            break;
        }
        ++p;
    }
    if (badLocation) {
        reportLineError(state, kInvalidLineNumber);
        return kSkipLine;
    }

    entry.locationText = digits;
    char kept = *delimiter;
    *delimiter = '\0';
    entry.location = 0;
    bool parsed = parseDecimal(digits, &entry.location);
    *delimiter = kept;

    char* comment;
    if (endedAtColon || *delimiter == ':') comment = delimiter + 1;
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
