// The lines of a text list, or of a binary index past its offset table, as
// the two text readers take them: each line read is counted, and where it
// begins and whether it ends in LF are kept in the reader.
#ifndef QEV_PARSE_TEXT_LINES_H
#define QEV_PARSE_TEXT_LINES_H

#include <cstddef>

#include "parse/list_reader.h"
#include "scan/line_reader.h"

namespace qev {

// Reads the next line into the reader's line buffer. Gives Entry when a line
// is there, End at the end of the input, Failed with 4 when a read fails.
EntryRead readTextLine(ListReader& reader);

// Takes the next line where it lies in the input's buffer when it is of the
// common kind and `parse(line, length)` makes the entry of it, with what
// readTextLine keeps of it; false, with nothing read, for any other line, for
// a UTF-8 list, when reading tolerantly and while each line is kept
// (keepLineText).
template <typename Parse>
bool takeLineInPlace(ListReader& reader, Parse parse) {
    if (reader.tolerant || reader.lines.utf8 || reader.keepLineText) return false;
    std::size_t length = 0;
    char* line = peekWholeLine(reader.input, &length);
    if (line == nullptr || !parse(line, length)) return false;
    takeWholeLine(reader.input, length);
    ++reader.currentLine;
    reader.lineOffset = reader.input.lineStart;
    reader.lineEnded = true;
    return true;
}

// Reads the next line of a binary index's data region as its format has it,
// for a tolerant reader: the NUL bytes before it passed over, then the bytes
// up to and including LF, or up to the next NUL byte or the end of the file.
// Its first 1999 bytes go into the line buffer, the rest is passed over;
// lineBytes and endsInCrLf tell the whole line. Gives Entry, End, or Failed
// with 4.
EntryRead readIndexDataLine(ListReader& reader);

}  // namespace qev

#endif
