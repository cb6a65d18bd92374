// The LineTables of TAG files: where each of their lines begins.
//
// A line is what one read of at most 1999 bytes up to a LF returns, so a
// longer line counts as several. A table has no size limit: every line of a
// TAG file of any length gets its entry. Tables are kept for the whole run
// in a LineTableStore, so a file is measured once however its entries are
// ordered, unless the store's budget made it drop the table since.
#ifndef QEV_LOCATE_LINE_TABLE_H
#define QEV_LOCATE_LINE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "locate/tag_file.h"
#include "system/exit_code.h"

namespace qev {

// The line-start offsets of one TAG file: entry 0 is 0, entry k the offset of
// line k, entry lineCount the size of the file. A start at or past 4 GiB can
// never be a file pointer, so only the entries below it are stored; the lines
// after them are counted in lineCount all the same.
struct LineTable {
    std::vector<std::uint32_t> offsets;
    std::uint32_t lineCount = 0;
    std::string cachedName;  // expanded, upper-cased name of the file held; empty when none
};

inline constexpr std::size_t kLineTableBudget = 256u << 20;  // bytes of kept line tables

// The LineTables of every TAG file measured in the run, the most recently
// used first, found by cachedName. Past the budget (bytes of the tables) the
// least recently used are dropped, all but the newest. A table is measured
// into `unkept`; a name that is never kept leaves it there, for the one
// entry that named it.
struct LineTableStore {
    std::list<LineTable> tables;
    std::unordered_map<std::string, std::list<LineTable>::iterator> byName;
    std::size_t bytesHeld = 0;
    std::size_t budget = kLineTableBudget;
    LineTable unkept;
    std::string name;  // the name of the current entry's TAG file, kept for its capacity
    // The TAG file name as the list gave it for `name`, and whether `name`
    // may be kept: entries in a row mostly name one file, and its name is
    // expanded and upper-cased again only when the list names another.
    std::string listed;
    bool nameKept = false;
    bool nameMade = false;
    // The kept table of `name`, once found or made, until the list names
    // another file; the tables change only when one is found or made.
    LineTable* current = nullptr;
};


// The table held under `name`, made the most recently used; nullptr when
// none is. Reads nothing.
LineTable* findLineTable(LineTableStore& store, const std::string& name);

// Measures the TAG file of that name (see nameTagFile) into `table`, writing
// the measuring text and a count for every line. Returns 0, 4 (a read fails)
// or 13 (it cannot be opened, is no regular file, or its kind cannot be read).
ExitCode buildLineTable(LineTable& table, const std::string& name);

// Keeps the table just measured in store.unkept under `name` and drops the
// least recently used tables while the store holds more than its budget,
// never the newest. Returns the table kept.
LineTable& keepLineTable(LineTableStore& store, const std::string& name);

// Bytes a kept table counts against the budget.
std::size_t lineTableBytes(const LineTable& table);

}  // namespace qev

#endif
