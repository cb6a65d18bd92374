// The forms in which find and dump show an entry: a tab-separated line and
// a JSON object.
#ifndef QEV_TOOL_ENTRY_TEXT_H
#define QEV_TOOL_ENTRY_TEXT_H

#include <string>

#include <nlohmann/json.hpp>

#include "tool/list_file.h"

namespace qev::tool {

// "(12)", "<4711>" or "" for an entry without a location.
std::string locationText(const Entry& entry);

// TAG file name, tab, location, tab, text, line end; the name and the text
// escaped as fields (see Escape::Field), so no byte of a list can add a
// field or a line.
std::string tabSeparated(const ListItem& item);

// A packed file time (hour << 11 | minute << 5 | second / 2) as "hh:mm:ss",
// or "invalid" when it is no time of day.
std::string timeOfDay(std::uint16_t fileTime);

// {"kind": "line", "record" or "offset", "value": where}.
nlohmann::json whereJson(ListForm form, std::uint64_t where);

// The object of an entry, every field present:
// {"type", "file" (a text object of the list's name), "form", "where",
// "tagFile", "location": {"kind", "value"} or null, "comment" of a TAG entry
// or null, "key" and "rest" of an index entry or null, "fileTime" of a binary
// TAG list entry or null, and beside a fileTime its "fileTimeOfDay"}.
nlohmann::json entryJson(const ListItem& item, const ListFile& list, const char* type);

}  // namespace qev::tool

#endif
