/*
 * Turns one list entry into text for output, as a tab-separated line or a JSON object. Both forms
 * take an entry that finishEntry has already cut at its CR, and both treat a null or empty
 * locationText as no location. Nothing is printed here: the caller writes the result, and find
 * first adds its own fields to the object.
 */
#include "tool/entry_text.h"

#include <cstring>

#include "tool/tool_console.h"

namespace qev::tool {

std::string locationText(const Entry& entry) {
    if (entry.locationText == nullptr || entry.locationText[0] == '\0') return "";
    // "(line)" or "<pointer>", built from its opening mark onwards.
    const bool pointer = entry.locationKind == kFilePointer;
    std::string text(1, pointer ? '<' : '(');
    // The number comes from the location field; locationText only tells whether there is one.
    text += std::to_string(entry.location);
    text += pointer ? '>' : ')';
    return text;
}

std::string tabSeparated(const ListItem& item) {
    return shownOut(item.entry.tagFile, Escape::Field) + "\t" + locationText(item.entry) + "\t" +
           shownOut(item.entry.keyText, Escape::Field) + "\n";
}

nlohmann::json whereJson(ListForm form, std::uint64_t where) {
    // The unit matches what the reader gives as `where`: lineOffset for a binary index,
    // currentLine for the other forms.
    const char* kind = form == ListForm::BinaryTagList ? "record" : form == ListForm::BinaryIndex ? "offset" : "line";
    return {{"kind", kind}, {"value", where}};
}

nlohmann::json entryJson(const ListItem& item, const ListFile& list, const char* type) {
    const Entry& entry = item.entry;
    nlohmann::json object{{"type", type},
                          {"file", list.path},
                          {"form", listFormKey(list.form)},
                          {"where", whereJson(list.form, item.where)},
                          {"tagFile", jsonText(entry.tagFile)},
                          {"location", nullptr},
                          {"comment", nullptr},
                          {"key", nullptr},
                          {"rest", nullptr},
                          {"fileTime", nullptr}};
    if (entry.locationText != nullptr && entry.locationText[0] != '\0')
        object["location"] = {{"kind", entry.locationKind == kFilePointer ? "pointer" : "line"},
                              {"value", entry.location}};
    if (item.index) {
        // The key never holds a blank, so the first blank ends it.
        const char* text = entry.keyText;
        const char* blank = std::strchr(text, ' ');
        // Only the one blank is dropped: "ABC  def" with two blanks gives the key "ABC" and the
        // rest " def", while "ABC" alone leaves the rest null.
        object["key"] = jsonText(blank != nullptr ? std::string(text, blank) : std::string(text));
        if (blank != nullptr) object["rest"] = jsonText(blank + 1);
    } else {
        object["comment"] = jsonText(entry.keyText);
    }
    if (item.hasFileTime) object["fileTime"] = item.fileTime;
    return object;
}

}  // namespace qev::tool
