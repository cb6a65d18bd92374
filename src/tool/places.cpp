#include "tool/places.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "scan/sjis.h"
#include "tool/commands.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

// The text of a place: the comment of a TAG entry; for an index entry its
// key, and " :" and the rest when the line has more, as an index line
// writes them.
std::string placeText(const Entry& entry, bool index) {
    std::string text = entry.keyText;
    if (!index) return text;
    // The key never holds a blank: the first blank ends it.
    std::size_t blank = text.find(' ');
    if (blank != std::string::npos) text.replace(blank, 1, " :");
    return text;
}

// A text with every double quote written \x22: an editor's list of places
// takes `see "a.txt" 3: here` in a line for a place in a.txt of its own.
std::string quotesEscaped(std::string text) {
    for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at))
        text.replace(at, 1, "\\x22");
    return text;
}

// The column of the byte a file pointer points at, in the line as an
// editor holds it. A pointer at the trail byte of a double-byte character
// is the column of that character; past the end of the file, column 1 of
// the line after the last.
std::uint32_t pointerColumn(PlaceFinder& finder, const Place& place) {
    if (!place.pointer || !place.lineStartKnown || place.at <= place.lineStart || place.lineStart >= place.fileEnd)
        return 1;
    const std::uint32_t upTo = std::min(place.at, place.fileEnd);
    if (!textsInUtf8()) return upTo - place.lineStart + 1;
    std::string before = placeBytes(finder, place, place.lineStart, upTo - place.lineStart);
    // Cut back to the start of the character that holds the byte.
    std::size_t whole = 0;
    for (std::size_t i = 0; i < before.size();) {
        const std::size_t width = isLeadByte(static_cast<unsigned char>(before[i])) ? 2 : 1;
        if (i + width > before.size()) break;
        i += width;
        whole = i;
    }
    before.resize(whole);
    std::string converted;
    if (!isAsciiText(before) && sjisToUtf8(before, &converted)) return static_cast<std::uint32_t>(converted.size()) + 1;
    return static_cast<std::uint32_t>(before.size()) + 1;
}

// Writes the place of one entry, unless it has none or is left out.
void placeEntry(PlaceFinder& finder, Entry& entry, bool index) {
    Place place;
    if (findPlace(finder, entry, false, &place) != PlaceFound::Placed) return;
    const std::string& path = place.file->path;
    // Paths come from the disk and are written as they are, unless a control
    // byte would break the line.
    const bool plainPath = std::none_of(path.begin(), path.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    std::string text = quotesEscaped(shownOut(placeText(entry, index), Escape::Line));
    if (text.empty()) text = " ";
    writeOut((plainPath ? path : shownOut(path, Escape::Line)) + ":" + std::to_string(place.line) + ":" +
             std::to_string(pointerColumn(finder, place)) + ":" + text + "\n");
}

}  // namespace

int runPlaces(const PlacesOptions& options) {
    PlaceFinder finder;
    if (!startPlaceFinder(finder, options.lists.base, "places")) return kStatusTrouble;
    std::uint64_t refused = 0;
    const bool every = walkLists("places", options.lists, [&](const ListItem& item) {
        Entry entry = item.entry;
        placeEntry(finder, entry, item.index);
    }, &refused);
    endPlaceFinder(finder);
    tellLeftOut(finder, "places");
    if (!every) return kStatusTrouble;
    return finder.leftOut > 0 || refused > 0 ? kStatusProblems : kStatusClean;
}

}  // namespace qev::tool
