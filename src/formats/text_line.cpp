#include "formats/text_line.h"

#include <cstring>

#include "scan/byte_scan.h"
#include "scan/decimal.h"
#include "scan/location_scan.h"
#include "scan/sjis.h"

namespace qev {
namespace {

constexpr std::size_t kIndexKeyWidth = 20;

void cutAtCr(char* text) {
    if (char* cr = std::strchr(text, '\r')) *cr = '\0';
}

// A blank and "(0000012)" or "<0000012>": the location of a text line.
void appendLocation(std::string& line, const Entry& entry) {
    const bool pointer = entry.locationKind == kFilePointer;
    line += pointer ? " <" : " (";
    appendNumber(line, entry.location, 7);
    line.push_back(pointer ? '>' : ')');
}

LineResult refuse(ExitCode code, ExitCode* refusal) {
    *refusal = code;
    return LineResult::Refused;
}

}  // namespace

LineResult parseTagText(char* line, Entry& entry, ExitCode* refusal) {
    entry.locationKind = kLineNumber;
    char* name = skipSet(line, kBlanks);
    entry.tagFile = name;
    if (inSet(*name, ";\r")) return LineResult::Skipped;

    LocationScan scan;
    scanLocation(name, true, scan);
    entry.locationKind = scan.locationKind;
    if (scan.unclosed) return refuse(kInvalidLineNumber, refusal);
    entry.locationText = scan.digits;
    bool parsed = readLocationDigits(scan, &entry.location);
    char* delimiter = scan.delimiter;

    char* comment;
    if (scan.endedAtColon || *delimiter == ':') comment = delimiter + 1;
    else if (*delimiter == '\0') comment = delimiter;
    else comment = skipSet(delimiter + 1, kBlanks);
    if (*comment == ':') ++comment;
    cutAtCr(comment);
    entry.keyText = comment;
    return parsed ? LineResult::Entry : refuse(kInvalidLineNumber, refusal);
}

LineResult parseIndexText(char* line, char* text, Entry& entry, ExitCode* refusal) {
    char* key = skipSet(line, kBlanks);
    if (inSet(*key, ";\r")) return LineResult::Skipped;

    char* end = findFirstOf(key, " =\t\r");
    if (*end == '\r' || *end == '\0') {
        *end = '\0';
        return refuse(kInvalidCommand, refusal);
    }
    if (*end != '=') {
        *end = '\0';
        end = skipSet(end + 1, kBlanks);
        if (*end != '=') return refuse(kInvalidCommand, refusal);
    }
    *end = '\0';
    char* name = skipSet(end + 1, kBlanks);
    if (*name == '\r') return refuse(kInvalidCommand, refusal);
    entry.tagFile = name;

    char* rest = name + std::strlen(name);  // an empty text inside the line
    if (takesNoLocation(key)) {
        entry.location = 0;
        entry.locationText = rest;
    } else {
        LocationScan scan;
        scanLocation(name, false, scan);
        entry.locationKind = scan.locationKind;
        if (scan.unclosed) return refuse(kInvalidLineNumber, refusal);
        entry.locationText = scan.digits;
        if (!readLocationDigits(scan, &entry.location)) return refuse(kInvalidLineNumber, refusal);
        rest = findFirstOf(scan.delimiter, " \t\r:");
        if (scan.endedAtColon || *rest == ':') ++rest;
    }

    std::size_t keyLength = std::strlen(key);
    std::size_t restLength = std::strlen(rest);
    std::memmove(text, key, keyLength);
    if (restLength > 0) {
        text[keyLength] = ' ';
        std::memmove(text + keyLength + 1, rest, restLength);
        text[keyLength + 1 + restLength] = '\0';
    } else {
        text[keyLength] = '\0';
    }
    entry.keyText = text;
    return LineResult::Entry;
}

bool formatTextIndexLine(Entry& entry, std::string& line) {
    cutAtCr(entry.tagFile);
    char* text = skipSet(entry.keyText, kBlanks);
    cutAtCr(text);

    char key[kIndexKeyWidth + 1];
    std::size_t keyLength = 0;
    const char* rest = text;
    while (*rest != '\0' && *rest != ' ' && *rest != '\t' && keyLength < kIndexKeyWidth) {
        if (isLeadByte(static_cast<unsigned char>(*rest)) && rest[1] != '\0') {
            if (keyLength + 2 > kIndexKeyWidth) break;
            key[keyLength++] = *rest++;
        }
        key[keyLength++] = *rest++;
    }
    key[keyLength] = '\0';
    toUpperSjis(key);
    const bool hasKey = keyLength != 0;
    if (!hasKey) {
        key[0] = ';';
        key[1] = '\0';
        keyLength = 1;
    }
    line.assign(key, keyLength);
    line.append(kIndexKeyWidth - keyLength, ' ');
    line += " = ";
    line += entry.tagFile;
    if (entry.locationText[0] != '\0') appendLocation(line, entry);
    if (*rest != '\0') line += " :";
    line += rest;
    line += "\r\n";
    return hasKey;
}

void formatTextTagLine(Entry& entry, std::string& line) {
    cutAtCr(entry.tagFile);
    cutAtCr(entry.keyText);
    line = entry.tagFile;
    if (entry.locationText[0] != '\0') appendLocation(line, entry);
    if (entry.keyText[0] != '\0') line += " :";
    line += entry.keyText;
    line += "\r\n";
}

}  // namespace qev
