#include "tool/entry_text.h"

#include <cstring>

#include "tool/tool_console.h"

namespace qev::tool {

std::string locationText(const Entry& entry) {
    if (entry.locationText == nullptr || entry.locationText[0] == '\0') return "";
    // "(line)" or "<pointer>", built from its opening mark onwards.
    const bool pointer = entry.locationKind == kFilePointer;
    std::string text(1, pointer ? '<' : '(');
    text += std::to_string(entry.location);
    text += pointer ? '>' : ')';
    return text;
}

std::string tabSeparated(const ListItem& item) {
    return std::string(item.entry.tagFile) + "\t" + locationText(item.entry) + "\t" + item.entry.keyText + "\n";
}

nlohmann::json entryJson(const ListItem& item, ListForm form) {
    nlohmann::json object;
    object["tagFile"] = jsonText(item.entry.tagFile);
    const Entry& entry = item.entry;
    if (entry.locationText == nullptr || entry.locationText[0] == '\0') {
        object["location"] = nullptr;
    } else {
        object["location"] = {{"kind", entry.locationKind == kFilePointer ? "pointer" : "line"},
                              {"value", entry.location}};
    }
    if (item.index) {
        // The key never holds a blank, so the first blank ends it.
        const char* text = entry.keyText;
        const char* blank = std::strchr(text, ' ');
        object["key"] = jsonText(blank != nullptr ? std::string(text, blank) : std::string(text));
        if (blank != nullptr) object["rest"] = jsonText(blank + 1);
    } else {
        object["comment"] = jsonText(entry.keyText);
    }
    const char* where = form == ListForm::BinaryTagList ? "record" : form == ListForm::BinaryIndex ? "offset" : "line";
    object[where] = item.where;
    return object;
}

}  // namespace qev::tool
