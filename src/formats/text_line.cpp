#include "formats/text_line.h"

#include <bit>
#include <cstring>
#include <optional>

#include "scan/byte_scan.h"
#include "scan/decimal.h"
#include "system/digits.h"
#include "scan/location_scan.h"
#include "scan/sjis.h"

namespace qev {
namespace {

constexpr std::size_t kIndexKeyWidth = 20;

// The longest location of a text line.
constexpr std::size_t kLocationRoom = kMaxNumberLength + 3;

// A line whose first byte after its blanks is ";" is a comment; one that
// ends there is empty.
bool commentOrEmpty(char first) { return first == ';' || first == '\r'; }

// The eight bytes at `at` less '0' each, the first in the low byte.
std::uint64_t digitWord(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word - 0x3030303030303030u;
}

// How many of the eight bytes at `at` are digits before the first that is
// not; false when all eight are. A byte below '0' borrows from the bytes
// after it and one above '9' carries into them, never into the bytes before.
bool countDigits(const char* at, std::size_t* count) {
    const std::uint64_t less = digitWord(at);
    const std::uint64_t other = (less | (less + 0x7676767676767676u)) & 0x8080808080808080u;
    if (other == 0) return false;
    *count = static_cast<std::size_t>(std::countr_zero(other)) / 8;
    return true;
}

// The value of the `count` digits (fewer than eight) at `at`, the eight
// bytes there readable: the digits moved to the top of a word, below them
// zeros, and then summed in pairs, fours and eights.
std::uint32_t valueOfDigits(const char* at, std::size_t count) {
    if (count == 0) return 0;
    std::uint64_t v = digitWord(at) << (8 * (8 - count));
    v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// Scans the location after the name into the entry; false when it is not
// closed or its digits are no number. `scan` tells where the name and the
// location end.
bool readLocation(char* name, bool crEndsName, LocationScan& scan, Entry& entry) {
    scanLocation(name, crEndsName, scan);
    entry.locationKind = scan.locationKind;
    if (scan.unclosed) return false;
    entry.locationText = scan.digits;
    const std::optional<std::uint32_t> location = readLocationDigits(scan);
    entry.location = location.value_or(0);
    return location.has_value();
}

constexpr EntryRead kEntryRead{.status = EntryStatus::Entry};
constexpr EntryRead kSkippedRead{.status = EntryStatus::Skipped};

}  // namespace

EntryRead parseTagText(char* line, Entry& entry) {
    entry.locationKind = kLineNumber;
    char* name = skipSet(line, kBlanks);
    entry.tagFile = name;
    if (commentOrEmpty(*name)) return kSkippedRead;

    LocationScan scan;
    const bool parsed = readLocation(name, true, scan, entry);
    if (scan.unclosed) return refused(Refusal::BadLocation);
    char* delimiter = scan.delimiter;

    char* comment;
    if (scan.endedAtColon || *delimiter == ':') comment = delimiter + 1;
    else if (*delimiter == '\0') comment = delimiter;
    else comment = skipSet(delimiter + 1, kBlanks);
    if (*comment == ':') ++comment;
    cutAtCr(comment);
    entry.keyText = comment;
    return parsed ? kEntryRead : refused(Refusal::BadLocation);
}

namespace {

char* skipBlanks(char* at) {
    while (*at == ' ' || *at == '\t') ++at;
    return at;
}

// A location in brackets in a line parsed in place, whose CR is at `cr`.
struct BracketedLocation {
    char* nameEnd;  // where the name ends: the bracket, or the blanks before it
    char* digits;
    char* close;    // the closing bracket
    std::uint32_t value;
    std::uint16_t kind;
};

// Finds the name that starts at `name` and the location in brackets after
// it, as scanLocation and readLocationDigits find them; false for a line of
// any other form (no bracket, a bare number, digits that are no number of at
// most nine digits, or no closing bracket right after them).
__attribute__((always_inline)) inline bool findBracketedLocation(char* name, char* cr, BracketedLocation& found) {
    // The name runs to the first "(" or "<", a ":" as its second byte being
    // a drive letter's; a blank before the bracket ends it too.
    char* p = name;
    for (;;) {
        p += findNameBreak(p, static_cast<std::size_t>(cr - p) + 1);
        if (*p != ':' || p != name + 1) break;
        ++p;
    }
    found.nameEnd = p;
    p = skipBlanks(p);
    if (*p != '(' && *p != '<') return false;
    const bool pointer = *p == '<';
    found.kind = pointer ? kFilePointer : kLineNumber;
    // At most nine digits, which need no check against 2^32.
    char* const digits = p + 1;
    std::uint32_t value = 0;
    char* q = digits;
    std::size_t counted = 0;
    if (cr + 2 - digits >= 8 && countDigits(digits, &counted)) {
        value = valueOfDigits(digits, counted);
        q = digits + counted;
    }
    for (; q < digits + 9; ++q) {
        const unsigned digit = static_cast<unsigned char>(*q) - static_cast<unsigned>('0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    if (*q != (pointer ? '>' : ')')) return false;
    found.digits = digits;
    found.close = q;
    found.value = value;
    return true;
}

void takeLocation(const BracketedLocation& found, Entry& entry) {
    entry.locationKind = found.kind;
    entry.locationText = found.digits;
    entry.location = found.value;
}

}  // namespace

bool parseTagTextInPlace(char* line, std::size_t length, Entry& entry) {
    char* const cr = line + length - 2;
    char* name = skipBlanks(line);
    if (commentOrEmpty(*name)) return false;
    BracketedLocation found{};
    if (!findBracketedLocation(name, cr, found)) return false;
    char* comment = skipBlanks(found.close + 1);
    if (*comment == ':') ++comment;

    *found.nameEnd = '\0';
    *cr = '\0';
    entry.tagFile = name;
    takeLocation(found, entry);
    entry.keyText = comment;
    entry.lengthsKnown = true;
    entry.nameLengthKnown = true;
    entry.tagFileLength = static_cast<std::uint32_t>(found.nameEnd - name);
    entry.keyTextLength = static_cast<std::uint32_t>(cr - comment);
    return true;
}

bool parseIndexTextInPlace(char* line, std::size_t length, char* text, Entry& entry) {
    char* const cr = line + length - 2;
    char* key = skipBlanks(line);
    if (commentOrEmpty(*key) || takesNoLocation(key)) return false;
    char* const keyEnd = key + findKeyBreak(key, static_cast<std::size_t>(cr - key) + 1);
    char* equals = keyEnd;
    if (*equals == ' ' || *equals == '\t') equals = skipBlanks(equals + 1);
    if (*equals != '=') return false;
    char* name = skipBlanks(equals + 1);
    if (*name == '\r') return false;
    BracketedLocation found{};
    if (!findBracketedLocation(name, cr, found)) return false;
    // The rest begins at the first blank, tab, CR or ":" after the bracket,
    // past the ":", and keeps the line's CR LF.
    char* rest = found.close + 1;
    rest += findRestBreak(rest, static_cast<std::size_t>(cr - rest) + 1);
    if (*rest == ':') ++rest;

    *keyEnd = '\0';
    *found.nameEnd = '\0';
    const auto keyLength = static_cast<std::size_t>(keyEnd - key);
    const auto restLength = static_cast<std::size_t>(line + length - rest);
    std::memcpy(text, key, keyLength);
    text[keyLength] = ' ';
    std::memcpy(text + keyLength + 1, rest, restLength);
    text[keyLength + 1 + restLength] = '\0';
    entry.tagFile = name;
    entry.nameLengthKnown = true;
    entry.tagFileLength = static_cast<std::uint32_t>(found.nameEnd - name);
    takeLocation(found, entry);
    entry.keyText = text;
    return true;
}

EntryRead parseIndexText(char* line, char* text, Entry& entry) {
    char* key = skipSet(line, kBlanks);
    if (commentOrEmpty(*key)) return kSkippedRead;

    char* end = findFirstOf(key, " =\t\r");
    if (*end == '\r' || *end == '\0') {
        *end = '\0';
        return refused(Refusal::NoEquals);
    }
    if (*end != '=') {
        *end = '\0';
        end = skipSet(end + 1, kBlanks);
        if (*end != '=') return refused(Refusal::NoEquals);
    }
    *end = '\0';
    char* name = skipSet(end + 1, kBlanks);
    if (*name == '\r') return refused(Refusal::NoEquals);
    entry.tagFile = name;

    char* rest = name + std::strlen(name);  // an empty text inside the line
    if (takesNoLocation(key)) {
        entry.location = 0;
        entry.locationText = rest;
    } else {
        LocationScan scan;
        if (!readLocation(name, false, scan, entry)) return refused(Refusal::BadLocation);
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
    return kEntryRead;
}

void measureTextIndexLine(Entry& entry, TextIndexLineParts& parts) {
    parts.nameLength = entry.nameLengthKnown ? entry.tagFileLength : cutAtCr(entry.tagFile);
    char* text = skipSet(entry.keyText, kBlanks);
    const char* const textEnd = entry.lengthsKnown ? entry.keyText + entry.keyTextLength : text + cutAtCr(text);

    char* key = parts.key;
    // The text's NUL ends it, so that sixteen bytes are there to read when
    // fifteen come before the NUL. A key of ASCII bytes alone, the most
    // common, is made in one step; it ends at a blank, a tab or the NUL, as
    // the key made byte by byte below, and is shorter than the key's places.
    std::size_t keyLength = textEnd - text >= 15 ? asciiWordLength16(text) : kNoAsciiWord;
    const char* rest = text;
    if (keyLength != kNoAsciiWord) {
        upperAscii16(text, key);
        rest += keyLength;
    } else {
        keyLength = 0;
    }
    // The key upper-cased as it is copied: a letter a to z alone, a
    // double-byte character as it is (its second byte may be a letter).
    while (*rest != '\0' && *rest != ' ' && *rest != '\t' && keyLength < kIndexKeyWidth) {
        if (isLeadByte(static_cast<unsigned char>(*rest)) && rest[1] != '\0') {
            if (keyLength + 2 > kIndexKeyWidth) break;
            key[keyLength++] = *rest++;
            key[keyLength++] = *rest++;
            continue;
        }
        key[keyLength++] = upperAscii(*rest++);
    }
    key[keyLength] = '\0';
    parts.hasKey = keyLength != 0;
    if (!parts.hasKey) {
        key[0] = ';';
        key[1] = '\0';
        keyLength = 1;
    }
    parts.keyLength = keyLength;
    parts.rest = rest;
    // The key ends at a NUL at the latest, so the rest lies within the text.
    parts.restLength = static_cast<std::size_t>(textEnd - rest);
    // Room for the line's longest form.
    parts.room = kIndexKeyWidth + 3 + parts.nameLength + kLocationRoom + 2 + parts.restLength + 2;
}

char* putTextIndexLine(const Entry& entry, const TextIndexLineParts& parts, char* out) {
    std::memcpy(out, parts.key, parts.keyLength);
    std::memset(out + parts.keyLength, ' ', kIndexKeyWidth - parts.keyLength);
    out += kIndexKeyWidth;
    *out++ = ' ';
    *out++ = '=';
    *out++ = ' ';
    copyShort(out, entry.tagFile, parts.nameLength);
    out += parts.nameLength;
    if (entry.locationText[0] != '\0') out = putBlankAndLocation(out, entry);
    return putTextAndLineEnd(out, parts.rest, parts.restLength);
}

bool formatTextIndexLine(Entry& entry, std::string& line) {
    TextIndexLineParts parts{};
    measureTextIndexLine(entry, parts);
    line.resize(parts.room);
    char* end = putTextIndexLine(entry, parts, line.data());
    line.resize(static_cast<std::size_t>(end - line.data()));
    return parts.hasKey;
}

TextTagLineParts measureTextTagLine(Entry& entry) {
    TextTagLineParts parts{};
    parts.nameLength = entry.nameLengthKnown ? entry.tagFileLength : cutAtCr(entry.tagFile);
    parts.textLength = entry.lengthsKnown ? entry.keyTextLength : cutAtCr(entry.keyText);
    // Room for the line's longest form.
    parts.room = parts.nameLength + kLocationRoom + 2 + parts.textLength + 2;
    return parts;
}

void formatTextTagLine(Entry& entry, std::string& line) {
    const TextTagLineParts parts = measureTextTagLine(entry);
    line.resize(parts.room);
    char* end = putTextTagLine(entry, parts, line.data());
    line.resize(static_cast<std::size_t>(end - line.data()));
}

}  // namespace qev
