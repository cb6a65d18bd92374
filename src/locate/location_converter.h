// The location converter: turns the entry's line number into a file pointer
// (-P) or its file pointer into a line number (-L), through the LineTable of
// its TAG file. The table of every file measured is kept, so each file is
// read once, whatever the order of the entries that name it.
#ifndef QEV_LOCATE_LOCATION_CONVERTER_H
#define QEV_LOCATE_LOCATION_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/entry.h"
#include "locate/conversion_option.h"
#include "locate/line_table.h"
#include "system/exit_code.h"

namespace qev {

// A TAG file that left entries unconverted: its name as the list first
// spelt it, and how many of its entries kept their location.
struct UnconvertedFile {
    std::string listedName;
    std::uint32_t count = 0;
};

// What the converter keeps from entry to entry: the line tables measured,
// and the entries whose location could not be converted, with the TAG file
// name of the first of them as the list writes it, and each TAG file they
// name in the order first met, told apart by the name its line table is
// kept under (two spellings that differ in letter case are one file).
struct LocationState {
    LineTableStore lineTables;
    std::uint32_t unconvertedCount = 0;
    std::string firstUnconvertedName;
    std::vector<UnconvertedFile> unconvertedFiles;
    std::unordered_map<std::string, std::size_t> unconvertedFileAt;  // by table name, into unconvertedFiles
    // Keep the tables of names longer than kMaxCachedName too, under the
    // expanded name, so that such a file is also measured once. qev keeps
    // them not; a caller that reads many entries of long names sets it.
    bool keepLongNames = false;
};

// How many of the `count` ascending starts are at or before `pointer`
// (count is at least 1). The halving takes the upper or the lower half by
// a mask, not a branch: which half is as good as random, and a missed
// guess costs more than the few steps of a table of any size.
inline std::uint32_t linesStartingBy(const std::uint32_t* starts, std::size_t count, std::uint32_t pointer) {
    const std::uint32_t* at = starts;
    while (count > 1) {
        const std::size_t half = count / 2;
        at += half & (std::size_t{0} - static_cast<std::size_t>(at[half] <= pointer));
        count -= half;
    }
    return static_cast<std::uint32_t>(at - starts) + (*at <= pointer ? 1 : 0);
}

// The file pointer of line `location` (toPointer), or the line number of
// file pointer `location`, through the table of its TAG file. Nothing when
// the line starts at or past 4 GiB, where it has no file pointer.
inline std::optional<std::uint32_t> locationThrough(const LineTable& table, bool toPointer, std::uint32_t location) {
    if (toPointer) {
        const std::uint32_t n = location < table.lineCount ? location : table.lineCount;
        if (n >= table.offsets.size()) return std::nullopt;
        return table.offsets[n];
    }
    // The line that holds the byte: the last k from 1 whose start is at or
    // before the pointer, found by halving. Pointers are unsigned, so one
    // past the end gives lineCount and none gives line 0. Lines beyond the
    // stored starts begin past every pointer.
    return linesStartingBy(table.offsets.data() + 1, table.offsets.size() - 1, location);
}

// Converts `entry`'s location when `conversion` asks for the other kind.
// Returns 0 or 4 (the TAG file cannot be read). A TAG file that cannot be
// opened, or a line that starts at or past 4 GiB, leaves the entry as it is
// (its locationKind unchanged) and is counted in unconvertedCount.
ExitCode convertLocation(Entry& entry, ConversionOption conversion, LocationState& state);

}  // namespace qev

#endif
