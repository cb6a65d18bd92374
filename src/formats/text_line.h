// The lines of the two text lists, parsed without a console and without
// converting any location: what a TAG list line or an index line gives as
// an entry, whether it is a comment or an empty line, and which lines a
// reader refuses (and with which code). Also the lines a text TAG list and a
// text index are written with.
//
// A parser works on one line (at most 1999 bytes, NUL-terminated, its CR LF
// kept) and cuts it in place; the entry's strings point into it, and for an
// index line into `text` (kIndexTextSize bytes), which receives the key and,
// when the line has more after its location, a blank and that rest.
#ifndef QEV_FORMATS_TEXT_LINE_H
#define QEV_FORMATS_TEXT_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/entry.h"
#include "system/digits.h"
#include "system/exit_code.h"
#include "system/short_copy.h"

namespace qev {

// The room of an index entry's text: its key, a blank and the rest of its line.
inline constexpr std::size_t kIndexTextSize = 2001;

// A TAG list line: file name, location and comment (cut at its first CR).
// Gives Entry, Skipped (a comment or an empty line) or Refused with
// BadLocation.
EntryRead parseTagText(char* line, Entry& entry);

// The same for a line of the common kind, where it lies: `length` bytes that
// end in CR LF and hold no other CR, no LF and no NUL, the byte after them
// not needed. A line of a name, a location in brackets and a comment gives
// the entry that parseTagText gives, with lengthsKnown; for any other line
// the result is false and neither the line nor the entry is touched.
bool parseTagTextInPlace(char* line, std::size_t length, Entry& entry);

// The same for an index line of the common kind, as above: a key, "=", a
// name and a location in brackets give the entry that parseIndexText gives,
// its text made in `text`; for any other line the result is false and
// neither the line, `text` nor the entry is touched. The name's length is
// known (nameLengthKnown), the text's is not: it keeps the line's CR LF.
bool parseIndexTextInPlace(char* line, std::size_t length, char* text, Entry& entry);

// An index line: KEY = FILE and a location. Gives Entry, Skipped or Refused
// with NoEquals or BadLocation.
EntryRead parseIndexText(char* line, char* text, Entry& entry);

// True when an index entry's key takes no location (it begins with ">" or "$").
inline bool takesNoLocation(const char* key) { return key[0] == '>' || key[0] == '$'; }

// The text index line of an entry, CR LF included, as the entry writer makes
// it: the key (first word, at most 20 bytes, never splitting a double-byte
// character, upper-cased) padded to 20, " = ", the file, the location and
// " :" with the rest. Cuts the entry's tagFile and keyText at their first
// CR. An entry without a key gives a comment line beginning with ";", and
// false.
bool formatTextIndexLine(Entry& entry, std::string& line);

// The same line in two steps, for a writer that makes it in place: the
// measure cuts the entry's strings at their first CR and gives the most
// bytes the line takes, the put writes it at `out` and returns its end.
struct TextIndexLineParts {
    char key[21];  // the key of at most 20 bytes, and its NUL
    std::size_t keyLength;
    const char* rest;
    std::size_t nameLength;
    std::size_t restLength;
    std::size_t room;
    bool hasKey;
};
void measureTextIndexLine(Entry& entry, TextIndexLineParts& parts);
char* putTextIndexLine(const Entry& entry, const TextIndexLineParts& parts, char* out);

// The text TAG list line of an entry, CR LF included: the TAG file name, a
// blank and "(0000012)" or "<0000012>" when it has a location, then " :" and
// the comment when there is one. Cuts the entry's tagFile and keyText at
// their first CR.
void formatTextTagLine(Entry& entry, std::string& line);

// The same line in two steps, as for the index line above.
struct TextTagLineParts {
    std::size_t nameLength;
    std::size_t textLength;
    std::size_t room;
};
TextTagLineParts measureTextTagLine(Entry& entry);

// The location of a text line of either list, "(0000012)" for a line
// number or "<0000012>" for a file pointer (seven digits at least), written
// at `out`; returns its end.
__attribute__((always_inline)) inline char* putTextLocation(char* out, std::uint16_t kind, std::uint32_t value) {
    const bool pointer = kind == kFilePointer;
    *out++ = pointer ? '<' : '(';
    // The closing bracket goes over the byte after the seven digits.
    out = value < 10000000 ? putSevenDigitsOver(out, value) : putDigits(out, value, 7);
    *out++ = pointer ? '>' : ')';
    return out;
}

// Writes a blank and the entry's location at `out`; returns the end of
// what it wrote.
__attribute__((always_inline)) inline char* putBlankAndLocation(char* out, const Entry& entry) {
    *out++ = ' ';
    return putTextLocation(out, entry.locationKind, entry.location);
}

// Writes " :" and the `length` bytes of `text` when there are any, then CR LF.
__attribute__((always_inline)) inline char* putTextAndLineEnd(char* out, const char* text, std::size_t length) {
    if (length != 0) {
        *out++ = ' ';
        *out++ = ':';
        copyShort(out, text, length);
        out += length;
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// The text TAG list line of an entry measured by measureTextTagLine, put at
// `out`; returns its end. In line: a writer makes it for every entry.
__attribute__((always_inline)) inline char* putTextTagLine(const Entry& entry, const TextTagLineParts& parts,
                                                           char* out) {
    copyShort(out, entry.tagFile, parts.nameLength);
    out += parts.nameLength;
    if (entry.locationText[0] != '\0') out = putBlankAndLocation(out, entry);
    return putTextAndLineEnd(out, entry.keyText, parts.textLength);
}

}  // namespace qev

#endif
