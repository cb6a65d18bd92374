// A list file opened once and read in one pass through the converter's own
// list reader: its form told from the detection bytes at its head, which
// the reader keeps and goes on from, so that a pipe, a FIFO or standard
// input ("-") is read exactly as the same bytes in a file. Only a regular
// file or a stream that cannot seek (a pipe, a FIFO, a terminal) is opened
// as a list; a device that can seek, such as /dev/zero, is refused.
//
// A binary TAG list shows the magic at offset 4; a file whose first two
// bytes are zero is a binary index (formats/input_form.h); anything else is
// text. A text list is an index when it begins with the comment block of a
// text index. Otherwise its first data lines (up to kGuessLines of them,
// within the detection bytes of a stream; of a file, however many comment
// and empty lines come first, read on kGuessBytes at a time) are read as
// lines of both kinds: the kind under which more of them are
// entries wins, then the kind under which more entries have a location; when
// that too is even, a first data line of a word and "=" makes an index. The
// caller may also name the kind.
#ifndef QEV_TOOL_LIST_FILE_H
#define QEV_TOOL_LIST_FILE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/entry.h"
#include "parse/list_reader.h"
#include "system/exit_code.h"
#include "system/file_stream.h"

namespace qev::tool {

enum class ListForm { BinaryTagList, BinaryIndex, TextTagList, TextIndex };
enum class TextKind { Detect, Tag, Index };

inline constexpr std::size_t kGuessLines = 32;
inline constexpr std::size_t kGuessBytes = 1u << 16;  // a read of the guess

// How the lists of a run are read, as the command line says: the options
// -U, --as and --base that the subcommands share.
struct ListOptions {
    bool utf8 = false;  // -U: a text list is UTF-8, read as qev -U reads it
    TextKind kind = TextKind::Detect;  // --as
    // --base: TAG file names are found from this folder instead of the
    // current directory ("": the current directory).
    std::string base;
};

// Makes the TAG file names of the rest of the run be found from
// options.base (see locate/tag_file.h).
void useListOptions(const ListOptions& options);

// "binary TAG list", "binary index", "text TAG list", "text index".
const char* listFormName(ListForm form);
// The stable name of a form in JSON: "tag-binary", "index-binary",
// "tag-text", "index-text".
const char* listFormKey(ListForm form);
inline bool isIndexForm(ListForm form) { return form == ListForm::BinaryIndex || form == ListForm::TextIndex; }

struct ListFile {
    std::string path;  // as named; "-" is standard input
    std::unique_ptr<ListReader> reader = std::make_unique<ListReader>();
    bool stream = false;  // cannot seek: every byte is read once, in order
    ListForm form = ListForm::TextTagList;
    // The detection bytes (reader->head until the first entry is read); 0
    // for an empty list.
    std::size_t headSize = 0;
    // The line that holds a NUL byte among the detection bytes of a text
    // list (which qev refuses), or 0.
    std::uint64_t nulLine = 0;

    InputFile& input() const { return reader->input; }
};

// Opens the list at `path` ("-": standard input). False, with the reason,
// when it cannot be opened or is no list file.
bool openList(ListFile& list, const std::string& path, std::string* reason);
// Reads the detection bytes and tells the form. A text list that the reader
// is to read as UTF-8 (reader->lines.utf8) has its kind told from its
// Shift-JIS form; a binary list is read as it is. False, with the reason,
// when the bytes cannot be read.
bool startList(ListFile& list, TextKind kind, std::string* reason);
// Both in one.
bool openList(ListFile& list, const std::string& path, TextKind kind, std::string* reason);
// Both in one, the list read as `options` say (-U, --as).
bool openList(ListFile& list, const std::string& path, const ListOptions& options, std::string* reason);
void closeList(ListFile& list);

// True when the list is a text list read as Shift-JIS whose detection bytes
// look like UTF-8 (scan/utf8.h): qev -U would read it as meant.
bool looksLikeUtf8List(const ListFile& list);
// "qevtool: NAME: looks like UTF-8, read as Shift-JIS; -U reads it as UTF-8" on standard
// error, when looksLikeUtf8List.
void warnOfUtf8List(const ListFile& list);
// What a list that gave no byte is: "is empty" for a file, and for a stream
// that it had nothing left to read.
std::string emptyListReason(const ListFile& list);

// Where an item stands: the line of a text list, the record of a binary TAG
// list, the byte offset of a line of a binary index.
struct ListItem {
    Entry entry;  // strings valid during the call only; keyText cut at its first CR
    std::uint64_t where = 0;
    bool index = false;             // an index entry: keyText is the key, a blank and the rest
    bool hasFileTime = false;       // a binary TAG list entry with a TagFileTable entry
    std::uint16_t fileTime = 0;
};

// Ends an entry's strings as a list shows them: tagFile and keyText cut at
// their first CR; for an index entry also the blanks that end its text.
void finishEntry(Entry& entry, bool index);

// What a walk of a text list finds besides its entries.
enum class LineFault {
    Refused,   // a line a reader refuses, and why
    LongLine,  // a line longer than 1999 bytes, read as several
    NoLineEnd, // the last line, without a line end: the list was cut short
    CtrlZ,     // a line that begins with Ctrl-Z ends the list, yet more follows
};

struct ListVisitor {
    std::function<void(const ListItem&)> entry;
    std::function<void(std::uint64_t where, LineFault fault, Refusal why)> fault;
};

// What qevtool says of a read that gave no entry: a refused line, passed
// over, or why the list cannot be read on (a failure of `form`'s reading).
std::string readingText(const ListReader& reader, ListForm form, const EntryRead& read);

// Walks every entry of the list from its first byte. False, with the
// reason, when the file cannot be read or its structure cannot be walked
// (a binary TAG list whose header or table is unsound, a record naming no
// table entry, a binary index shorter than its table).
bool walkListEntries(ListFile& list, const ListVisitor& visitor, std::string* reason);

}  // namespace qev::tool

#endif
