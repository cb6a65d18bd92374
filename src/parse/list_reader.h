// A list as a source of entries: a text TAG list, a binary TAG list, a text
// index or a binary index, read front to back in one pass, one line or
// record for each call of nextEntry. The reader knows nothing of what is
// done with an entry (a converter, a writer, a checker).
//
// The input is never set back: its form is decided from the detection bytes
// (formats/input_form.h), which stay in the stream and are read again as the
// list's first bytes; a binary index's offset table is read past, not sought
// past. So a pipe, a FIFO or standard input reads exactly as a file does.
//
// A text line that breaks the syntax is refused by the reader: nextEntry
// gives Refused with the reason (NoEquals, BadLocation, or BrokenLine for a
// line of a UTF-8 list that does not convert to Shift-JIS) and currentLine. With
// reportRefusals set, the reader also prints the line's ERORR report and
// the progress line after it (qev's console); without it nothing is printed
// and the caller collects the refusal.
//
// A checker reads with `tolerant` set: the reader then goes on past a fault
// of a binary list's structure wherever the format lets it, and gives every
// line with what tells its faults. A TagFileTable that does not walk is read
// as far as it walks (readTagListHeader still gives 15, and tableWalk says
// why); a TAG record that names no table entry is Refused (NoTableEntry) and the
// records after it are read. A binary index's data region is read as its
// format has it: a line ends at its LF or before the next NUL byte, is read
// whatever its length (its first 1999 bytes in the line buffer, lineBytes
// telling them all) and is never given a CR, and a Ctrl-Z is an ordinary
// byte. Comment and empty lines of every text form are given as Skipped, and
// each text line is also kept as read, before it is parsed (lineText).
#ifndef QEV_PARSE_LIST_READER_H
#define QEV_PARSE_LIST_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/binary_index.h"
#include "formats/binary_tag_list.h"
#include "formats/entry.h"
#include "formats/input_form.h"
#include "formats/list_form.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "formats/text_line.h"
#include "scan/line_reader.h"
#include "scan/line_source.h"
#include "system/exit_code.h"
#include "system/file_stream.h"

namespace qev {

struct ListReader {
    InputFile input;
    ListKind kind = TagList;  // as the caller names it
    bool binary = false;      // decided by startListReader
    LineSource lines;         // where a text list's lines come from (lines.utf8: a UTF-8 list)
    bool reportRefusals = false;  // print the ERORR report of a refused line
    bool tolerant = false;        // a checker's reading (see above)

    // The first bytes of the input, at most kDetectionSize of them, after
    // readListHead; they point into the input's buffer and stay valid until
    // the first entry is read.
    const unsigned char* head = nullptr;
    std::size_t headSize = 0;

    // Where the current entry stands. currentLine counts the lines read (of
    // a text list or a binary index, comments and refused lines included) or
    // the records (of a binary TAG list); it is the number of the line or
    // record last read, or being read when a read fails. lineOffset is the
    // byte offset at which that line (after the NUL bytes passed over before
    // it) or record begins. lineEnded tells whether the line ended in LF (a
    // last line without a line end, or a piece of an over-long line, did
    // not).
    std::uint32_t currentLine = 0;
    std::uint64_t lineOffset = 0;
    bool lineEnded = false;
    // Read tolerantly: the line as read (a text list), and for a binary
    // index the bytes its line takes in the file and whether it ends in CR LF.
    std::string lineText;
    std::uint64_t lineBytes = 0;
    bool endsInCrLf = false;
    // A binary TAG list entry: the fileTime of its TagFileTable entry;
    // hasFileTime is false for LIST_JUMP.
    bool hasFileTime = false;
    std::uint16_t fileTime = 0;

    char lineBuffer[kLineBufferSize] = {};  // the line being read
    // With keepLineText, each text line read is also copied here before it
    // is parsed (and cut), so that a caller can look at a refused line whole.
    bool keepLineText = false;
    char keptLine[kLineBufferSize] = {};
    char indexText[kIndexTextSize] = {};    // the text of an index entry

    // A binary TAG list: its header, read with the first entry (or by
    // readTagListHeader), its TagFileTable and the TAG record being read.
    bool headerRead = false;
    unsigned char inputHeader[kBatchHeaderSize] = {};
    TagFileTable inputTable{.header = inputHeader};
    TagRecord inputRecord;
    std::int16_t recordsRead = 0;
    TableWalk tableWalk = TableWalk::Ok;  // how the TagFileTable walked

    // A binary index: its offset table, read with the first entry (or by
    // readIndexTable); indexTableSize bytes of it were there (fewer than
    // kIndexTableSize when the file ends inside it).
    bool indexTableRead = false;
    unsigned char indexTable[kIndexTableSize] = {};
    std::size_t indexTableSize = 0;

    // The code the reading failed with; every later call gives it again.
    ExitCode failure = kSuccess;

    // LIST_JUMP as the current entry's name when a binary TAG list names
    // it: writable, as every entry's name is, for the writers cut and
    // upper-case it in place.
    char listJump[sizeof kListJump] = {};
};

// Opens the list at `path` for reading (a directory is refused); false when
// it cannot be opened (platform::lastOpenError tells why).
bool openListReader(ListReader& reader, const char* path);

// Reads from a descriptor that is already open (standard input, say). The
// reader closes it in closeListReader.
void attachListReader(ListReader& reader, int fd);

void closeListReader(ListReader& reader);

// Reads the detection bytes into the input's buffer without going past them
// and points `head` at them. Returns 0, or 4 when not one byte can be read
// (an empty input, or a failed read).
ExitCode readListHead(ListReader& reader);

// Reads the head if that is not done yet, decides the form of a list of
// `kind` from it (decideInputForm) and readies the reader for the first
// entry at offset 0. Returns 0, 4, 10 or 15.
ExitCode startListReader(ListReader& reader, ListKind kind);

// Reads the next line or record into `entry`. Returns Entry, Refused, End,
// or Failed with 4 (a read fails, or a binary TAG list ends before its
// announced records or its header) or 15 (a binary TAG list whose header or
// TagFileTable is unsound, or a record that names no table entry). After
// Failed every call gives the same failure; after End, End.
EntryRead nextEntry(ListReader& reader, Entry& entry);

// A binary TAG list's header, read and checked once; nextEntry reads it
// itself when it has not been. Returns 0, 4 (shorter than a header) or 15
// (no magic, or a TagFileTable that does not fit: the 2000 bytes are then in
// inputHeader for a caller that tells the two apart). Read tolerantly, a
// table that does not fit still gives 15, but reading goes on with the
// entries that fit.
ExitCode readTagListHeader(ListReader& reader);

// A binary index's offset table, read once (nextEntry reads it itself when it
// has not been). Returns 0, also when the file ends inside the table
// (indexTableSize tells), or 4 when a read fails.
ExitCode readIndexTable(ListReader& reader);

}  // namespace qev

#endif
