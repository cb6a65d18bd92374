// places: every entry of a list as a place in its TAG file, one line
// PATH:LINE:COLUMN:TEXT as a grep tool's --vimgrep writes a match, for an
// editor's list of places (vim -q, the grep mode of Emacs) or for less.
//
// PATH is the TAG file as place_finder.h finds it. LINE is the entry's line
// number, or the line that holds its file pointer; an entry without a
// location is line 1. COLUMN is 1 for a line number; for a file pointer the
// column of the byte it points at within its line, counted in bytes of the
// line as an editor holds it: its UTF-8 form when texts are written in
// UTF-8, the file's own bytes otherwise. TEXT is the comment of a TAG
// entry, or the key of an index entry and " :" and the rest of its line, in
// the locale's character set unless --raw, every control byte but a tab
// escaped as \xNN, so that each entry stays one line; an empty text is one
// blank, so that every line has its four fields.
//
// LIST_JUMP entries name a list, not a place, and are passed over. An entry
// whose TAG file is not found is left out; one line on standard error at
// the end says how many were and names the first.
#ifndef QEV_TOOL_PLACES_H
#define QEV_TOOL_PLACES_H

#include "tool/place_finder.h"

namespace qev::tool {

struct PlacesOptions {
    ListsOptions lists;
};

// 0 every entry placed, 1 some could not be, 2 a list could not be read.
int runPlaces(const PlacesOptions& options);

}  // namespace qev::tool

#endif
