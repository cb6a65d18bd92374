// The four forms of a list file, told apart from the file itself, and a
// walk over the entries of any of them in input order.
//
// A binary TAG list carries the magic at offset 4; a file whose first two
// bytes are zero is a binary index; anything else is text. A text list is
// an index when it begins with the comment block of a text index, or when
// its first data line is a word and "=" (blanks around it allowed), the word
// holding none of the bytes "(", "<" and ":" that end a TAG file name;
// otherwise it is a TAG list. The caller may also name the kind.
#ifndef QEV_TOOL_LIST_FILE_H
#define QEV_TOOL_LIST_FILE_H

#include <cstdint>
#include <functional>
#include <string>

#include "formats/entry.h"
#include "system/exit_code.h"

namespace qev::tool {

enum class ListForm { BinaryTagList, BinaryIndex, TextTagList, TextIndex };
enum class TextKind { Detect, Tag, Index };

const char* listFormName(ListForm form);

// Finds the form of the file at `path`. False, with the reason, when the
// file cannot be opened or read. For a text form, `nulLine` (when given)
// receives the line that holds a NUL byte within the first 2000 bytes, which
// qev refuses in a text list, or 0.
bool detectListForm(const std::string& path, TextKind kind, ListForm* form, std::string* reason,
                    std::uint64_t* nulLine = nullptr);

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

struct ListVisitor {
    std::function<void(const ListItem&)> entry;
    // A text line that a reader refuses: its line number and the code.
    std::function<void(std::uint64_t where, ExitCode code)> refused;
};

// Walks every entry of the list. False, with the reason, when the file
// cannot be read or its structure cannot be walked (a binary TAG list whose
// header or table is unsound, a record naming no table entry, a binary index
// shorter than its table).
bool walkListEntries(const std::string& path, ListForm form, const ListVisitor& visitor, std::string* reason);

}  // namespace qev::tool

#endif
