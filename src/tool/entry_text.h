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

// TAG file name, tab, location, tab, text (Shift-JIS), line end.
std::string tabSeparated(const ListItem& item);

// {"tagFile", "location": {"kind", "value"} or null, "key" and "rest" of an
// index entry or "comment" of a TAG entry, and "line", "record" or "offset"}.
nlohmann::json entryJson(const ListItem& item, ListForm form);

}  // namespace qev::tool

#endif
