// The LineTables of TAG files: where each of their lines begins.
//
// A line is what one read of at most 1999 bytes up to a LF returns, so a
// longer line counts as several. A table has no size limit: every line of a
// TAG file of any length gets its entry. Tables are kept for the whole run
// in a LineTableStore, so a file is measured once however its entries are
// ordered, unless the store's budget made it drop the table since.
#ifndef QEV_LOCATE_LINE_TABLE_H
#define QEV_LOCATE_LINE_TABLE_H

#include <string>

#include "locate/tag_file.h"
#include "run/run_state.h"
#include "system/exit_code.h"

namespace qev {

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
