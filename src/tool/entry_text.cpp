/*
 * Turns one list entry into output, either a line of three tab-separated fields or a JSON object.
 * Both forms treat the location as absent when its string is null or empty, yet the number they
 * print comes from a separate field. The JSON object starts with nulls, which are then replaced
 * according to what the item carries.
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
    text += std::to_string(entry.location);
    text += pointer ? '>' : ')';
    return text;
}

std::string tabSeparated(const ListItem& item) {
    // The location goes in unescaped: it is only digits within brackets, or empty.
    return shownOut(item.entry.tagFile, Escape::Field) + "\t" + locationText(item.entry) + "\t" +
           shownOut(item.entry.keyText, Escape::Field) + "\n";
}

std::string timeOfDay(std::uint16_t fileTime) {
    const unsigned hour = fileTime >> 11;
    const unsigned minute = (fileTime >> 5) & 63u;
    const unsigned second = (fileTime & 31u) * 2;
    // The bit fields can hold up to 31, 63 and 62, so each needs its bound. 0xBF7D gives 23, 59
    // and 29 * 2, hence "23:59:58".
    if (hour > 23 || minute > 59 || second > 59) return "invalid";
    char text[9];
    const unsigned parts[] = {hour, minute, second};
    for (std::size_t k = 0; k < 3; ++k) {
        text[3 * k] = static_cast<char>('0' + parts[k] / 10);
        text[3 * k + 1] = static_cast<char>('0' + parts[k] % 10);
        // After the last pair comes the NUL, in text[8], the ninth byte.
        text[3 * k + 2] = k < 2 ? ':' : '\0';
    }
    return text;
}

nlohmann::json whereJson(ListForm form, std::uint64_t where) {
    // Matches how the walk sets `where`: a byte offset for a binary index, else the reader's
    // current line or record.
    const char* kind = form == ListForm::BinaryTagList ? "record" : form == ListForm::BinaryIndex ? "offset" : "line";
    return {{"kind", kind}, {"value", where}};
}

nlohmann::json entryJson(const ListItem& item, const ListFile& list, const char* type) {
    const Entry& entry = item.entry;
    nlohmann::json object{{"type", type},
                          {"file", jsonName(list.path)},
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
        object["key"] = jsonText(blank != nullptr ? std::string(text, blank) : std::string(text));
        // Only one blank is dropped: "key  x" gives the rest " x". Without a blank the rest stays
        // null.
        if (blank != nullptr) object["rest"] = jsonText(blank + 1);
    } else {
        object["comment"] = jsonText(entry.keyText);
    }
    if (item.hasFileTime) {
        object["fileTime"] = item.fileTime;
        // Unlike the other fields, this one is left out, not null, when there is no file time.
        object["fileTimeOfDay"] = timeOfDay(item.fileTime);
    }
    return object;
}

}  // namespace qev::tool
