// The location converter: turns the entry's line number into a file pointer
// (-P) or its file pointer into a line number (-L), through the LineTable of
// its TAG file. The table of every file measured is kept, so each file is
// read once, whatever the order of the entries that name it.
#ifndef QEV_LOCATE_LOCATION_CONVERTER_H
#define QEV_LOCATE_LOCATION_CONVERTER_H

#include <cstdint>
#include <string>

#include "formats/entry.h"
#include "locate/conversion_option.h"
#include "locate/line_table.h"
#include "system/exit_code.h"

namespace qev {

// What the converter keeps from entry to entry: the line tables measured,
// and the entries whose location could not be converted, with the TAG file
// name of the first of them as the list writes it.
struct LocationState {
    LineTableStore lineTables;
    std::uint32_t unconvertedCount = 0;
    std::string firstUnconvertedName;
    // Keep the tables of names longer than kMaxCachedName too, under the
    // expanded name, so that such a file is also measured once. qev keeps
    // them not; a caller that reads many entries of long names sets it.
    bool keepLongNames = false;
};

// Converts `entry`'s location when `conversion` asks for the other kind.
// Returns 0 (converted, or nothing to do), 13 (the TAG file cannot be opened,
// or the line starts at or past 4 GiB: the entry is unchanged and counted in
// unconvertedCount) or 4 (it cannot be read).
ExitCode convertLocation(Entry& entry, ConversionOption conversion, LocationState& state);

// Converts, as convertLocation would, the location of an entry whose
// location `conversion` changes, when it names its TAG file exactly as the
// entry converted last did and that file's table is held: no name is made,
// no file is looked up and nothing is written. False, with nothing done,
// when the table is not held; convertLocation must then convert the entry.
bool convertLocationAgain(Entry& entry, ConversionOption conversion, LocationState& state, ExitCode* code);

}  // namespace qev

#endif
