// tags: a tags file of every key of some lists, for an editor to jump to a
// key's places (vim -t KEY, Ctrl-] on a word, M-. in Emacs).
//
// One tag an entry: its key (the key of an index entry as its line gives
// it; for a TAG list entry, the key a conversion into an index makes of it:
// the first word of its comment, ASCII letters upper-cased), the path of
// its TAG file and its line, both as places finds them (place_finder.h).
//
// The vi format is headed by the pseudo tags !_TAG_FILE_ENCODING (utf-8
// when the keys are written in UTF-8, cp932 otherwise), !_TAG_FILE_FORMAT 2,
// !_TAG_FILE_SORTED 1 and !_TAG_PROGRAM_NAME qevtool, then one line
// KEY<TAB>PATH<TAB>LINE;"<TAB>line:LINE a tag, sorted by the bytes of the
// lines (so by the bytes of the keys), so that a reader can search the file
// by halves. The tags are held until the end for the sort: memory grows with
// the size of the file written, and nothing else does.
//
// The Emacs format (--etags) has a section for each TAG file, in the order
// first met, and in it a line for each of its tags, in list order: the
// first bytes of the line the tag is on (the text Emacs looks for near the
// place), DEL, the key, SOH, the line number, a comma and the byte offset of
// the line's start.
//
// An entry that cannot become a tag is left out and counted: a LIST_JUMP,
// a TAG file that is not found, an entry without a key, and a key that
// holds a control byte or does not convert to the character set of the
// file; in the vi format also a key that begins with "!" and so would sort
// among or before the pseudo tags. One line on standard error tells them.
#ifndef QEV_TOOL_TAGS_H
#define QEV_TOOL_TAGS_H

#include "tool/place_finder.h"

namespace qev::tool {

struct TagsOptions {
    ListsOptions lists;
    bool etags = false;  // an Emacs TAGS file instead of a vi tags file
};

// 0 every entry became a tag, 1 some were left out, 2 a list could not be
// read (the tags of the others are written all the same).
int runTags(const TagsOptions& options);

}  // namespace qev::tool

#endif
