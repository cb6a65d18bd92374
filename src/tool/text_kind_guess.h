// text_kind_guess: whether a text list is a TAG list or an index, guessed
// from its first lines as the bytes are read, so that the caller reads as
// far as the guess needs and no further (list_file.h tells the rules).
//
// The lines are taken as the parsers take them: cut at a line's length
// (LF or CR LF at its end), so a line held between two reads is never
// longer than that. A list read as UTF-8 is guessed from its Shift-JIS
// form, each line converted as far as it converts; a UTF-8 line longer than
// four times a line's length is converted from its start only.
#ifndef QEV_TOOL_TEXT_KIND_GUESS_H
#define QEV_TOOL_TEXT_KIND_GUESS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tool/list_file.h"

namespace qev::tool {

// What the data lines read so far give under one kind.
struct KindCount {
    std::size_t entries = 0;
    std::size_t located = 0;  // entries with a location
};

struct TextKindGuess {
    bool utf8 = false;  // the bytes are UTF-8, guessed from in Shift-JIS
    bool utf8Started = false;  // a UTF-8 line has been converted
    std::string utf8Line;  // the start of a UTF-8 line that the bytes fed cut
    std::string line;      // the start of a line that the bytes fed cut
    std::uint64_t lineNumber = 0;  // lines read
    std::size_t dataLines = 0;
    bool firstIndexLike = false;  // the first data line is a word and "="
    bool indexComment = false;    // the second line is the comment of a text index
    KindCount tag;
    KindCount index;
};

// Reads the lines that `bytes`, the next bytes of the list, end. False once
// the guess needs no more.
bool feedKindGuess(TextKindGuess& guess, std::string_view bytes);

// The kind from the lines read; `whole` when the bytes fed are the whole
// list, so that a last line without a line end is read as well.
TextKind endKindGuess(TextKindGuess& guess, bool whole);

}  // namespace qev::tool

#endif
