// places: every entry of a list as a place in its TAG file, one line
// PATH:LINE:TEXT as grep -n writes a match, for an editor's list of places
// (vim -q, the grep and compilation modes of Emacs) or for less.
//
// PATH is the TAG file found as qev finds it for a conversion (the DOS name,
// %NAME% references, letter case, the UTF-8 spelling on disk), relative to
// the current directory when it lies below it, absolute otherwise. LINE is
// the entry's line number; a file pointer becomes the line that holds it,
// through the converter's line tables (each TAG file measured once); an
// entry without a location is line 1. TEXT is the comment of a TAG entry,
// or the key of an index entry and " :" and the rest of its line, in the
// locale's character set unless --raw, every control byte but a tab escaped
// as \xNN, so that each entry stays one line.
//
// LIST_JUMP entries name a list, not a place, and are passed over. An entry
// whose TAG file is not found is left out; one line on standard error at
// the end says how many were and names the first.
#ifndef QEV_TOOL_PLACES_H
#define QEV_TOOL_PLACES_H

#include <string>
#include <vector>

namespace qev::tool {

struct PlacesOptions {
    std::vector<std::string> lists;  // "-" standard input
};

// 0 every entry placed, 1 some could not be, 2 a list could not be read.
int runPlaces(const PlacesOptions& options);

}  // namespace qev::tool

#endif
