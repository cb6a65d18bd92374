// Where the entries of lists land in their TAG files, for places and tags.
//
// A TAG file is found as qev finds it for a conversion (the DOS name,
// %NAME% references, letter case, the UTF-8 spelling on disk), from the
// current directory or from the folder --base names, and looked up once for
// each name. Its path is written relative to the current directory when it
// lies below it, absolute otherwise, so that it opens from where the
// command was run. A file pointer becomes the line that holds it through
// the converter's line tables, each TAG file measured once.
//
// The lists are read in one pass each, through the shared readers, as text
// in Shift-JIS or, with -U, in UTF-8; a text list read as Shift-JIS that
// looks like UTF-8 is told in one line on standard error.
#ifndef QEV_TOOL_PLACE_FINDER_H
#define QEV_TOOL_PLACE_FINDER_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "locate/location_converter.h"
#include "tool/list_file.h"

namespace qev::tool {

struct ListsOptions {
    std::vector<std::string> lists;  // "-" standard input
    std::string base;                // TAG file names are found from here; "" the current directory
    bool utf8 = false;               // -U: a text list is read as UTF-8, as qev -U reads it
    TextKind kind = TextKind::Detect;
};

// A TAG file as it was found, by the name the converter looks up.
struct FoundFile {
    bool found = false;
    std::string path;      // as a place names it, from the current directory
    std::string openPath;  // as it is opened
};

// Where an entry lands. `line` is at least 1; `lineStart` is the offset of
// the byte at which that line begins, or of the file's end for a line past
// it (known for a file pointer, and for a line number when asked for).
struct Place {
    const FoundFile* file = nullptr;
    std::uint32_t line = 1;
    bool pointer = false;        // the entry's location is a file pointer
    std::uint32_t at = 0;        // that pointer
    std::uint32_t lineStart = 0;
    std::uint32_t fileEnd = 0;   // the size of the file, when lineStart is known
    bool lineStartKnown = false;
};

enum class PlaceFound { Placed, ListJump, LeftOut };

struct PlaceFinder {
    LocationState location;  // the converter's line tables, kept for every list
    std::unordered_map<std::string, FoundFile> files;
    std::string name;  // the current entry's looked-up name, kept for its capacity
    std::string here;  // the current directory; empty when it cannot be told
    std::uint64_t leftOut = 0;  // entries whose TAG file is not found
    std::string firstLeftOut;   // the first one's TAG file name as the list gives it
    int fd = -1;                // the TAG file whose bytes were read last, still open
    const FoundFile* fdFile = nullptr;
};

// Sets the finder up for `base`. False, with a line on standard error that
// names `command`, when `base` is no folder.
bool startPlaceFinder(PlaceFinder& finder, const std::string& base, const char* command);
// Closes what the finder holds open and finds names from the current
// directory again.
void endPlaceFinder(PlaceFinder& finder);

// Where `entry` lands. LeftOut (counted) when its TAG file is not found or
// cannot be measured; ListJump for a LIST_JUMP entry, which names no place.
// With `wantLineStart` the line start of a line number is looked up too.
PlaceFound findPlace(PlaceFinder& finder, Entry& entry, bool wantLineStart, Place* place);

// Up to `most` bytes of the TAG file of `place` from offset `from`, never
// past the end of the file; empty when they cannot be read.
std::string placeBytes(PlaceFinder& finder, const Place& place, std::uint32_t from, std::size_t most);

// The one line on standard error that tells the entries left out, if any:
// "qevtool: COMMAND: N entries left out, TAG file not found (the first: X)".
void tellLeftOut(const PlaceFinder& finder, const char* command);

// Reads every list in turn and hands each entry to `entry`. A line that is
// no entry is named on standard error and counted in `*refused`. False when
// a list could not be read (the entries before its failure were handed on)
// or standard input is named twice.
bool walkLists(const char* command, const ListsOptions& options, const std::function<void(const ListItem&)>& entry,
               std::uint64_t* refused);

}  // namespace qev::tool

#endif
