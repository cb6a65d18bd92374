#include "tool/places.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "formats/entry.h"
#include "locate/location_converter.h"
#include "locate/tag_file.h"
#include "system/console.h"
#include "system/platform.h"
#include "tool/commands.h"
#include "tool/list_file.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

// A TAG file as it was found, by the name the converter looks up.
struct FoundFile {
    bool found = false;
    std::string path;  // as written in a place
};

struct Placer {
    LocationState location;  // the converter's line tables, kept for every list
    std::unordered_map<std::string, FoundFile> files;
    std::string name;  // the current entry's looked-up name, kept for its capacity
    std::string here;  // the current directory; empty when it cannot be told
    std::uint64_t leftOut = 0;  // entries whose TAG file is not found
    std::string firstLeftOut;   // the first one's TAG file name as the list gives it
    std::uint64_t refused = 0;  // lines that are no entry
    bool trouble = false;      // a list could not be read
};

// `path` without its empty and "." parts; `goesUp` tells whether a part is "..".
std::string withoutDotParts(const std::string& path, bool* goesUp) {
    std::string clean;
    *goesUp = false;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string_view part(path.data() + at, slash - at);
        if (part == "..") *goesUp = true;
        if (!part.empty() && part != ".") {
            clean += '/';
            clean += part;
        }
        at = slash + 1;
    }
    return clean.empty() ? "/" : clean;
}

// The path of a file found at `path` as a place names it: from the current
// directory when the file lies below it, absolute otherwise. A path that
// goes up ("..") is resolved on disk, for a part before it may be a link.
std::string placePath(const std::string& path, const std::string& here) {
    if (path.empty() || (here.empty() && path.front() != '/')) return path;
    bool goesUp = false;
    std::string absolute = withoutDotParts(path.front() == '/' ? path : here + "/" + path, &goesUp);
    std::string resolved;
    if (goesUp && platform::physicalPath(absolute.c_str(), &resolved)) absolute = resolved;
    if (here == "/") return absolute.substr(1);
    if (!here.empty() && absolute.size() > here.size() + 1 && absolute.compare(0, here.size(), here) == 0 &&
        absolute[here.size()] == '/')
        return absolute.substr(here.size() + 1);
    return absolute;
}

// The TAG file of the entry, looked up once for each name: found only when
// qev could open it for a conversion (a regular file that can be opened).
const FoundFile& findFile(Placer& placer, const char* tagFile) {
    nameTagFile(tagFile, placer.name);
    auto known = placer.files.find(placer.name);
    if (known != placer.files.end()) return known->second;
    FoundFile& file = placer.files[placer.name];
    int fd = openTagFile(placer.name);
    if (fd >= 0) {
        platform::ops().close(fd);
        file.found = true;
        file.path = placePath(findTagFile(placer.name), placer.here);
    }
    return file;
}

void leaveOut(Placer& placer, const char* tagFile) {
    if (placer.leftOut++ == 0) placer.firstLeftOut = tagFile;
}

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

// Writes the place of one entry, or counts it as left out.
void placeEntry(Placer& placer, Entry& entry, bool index) {
    if (std::strcmp(entry.tagFile, kListJump) == 0) return;
    const FoundFile& file = findFile(placer, entry.tagFile);
    if (!file.found) {
        leaveOut(placer, entry.tagFile);
        return;
    }
    std::uint32_t line = 1;
    if (entry.locationText[0] != '\0') {
        // A file pointer becomes its line as qev -L converts it.
        if (convertLocation(entry, Line, placer.location) != kSuccess) {
            leaveOut(placer, entry.tagFile);
            return;
        }
        // Line 0 is the start of the file, as for a conversion to a pointer.
        line = std::max<std::uint32_t>(entry.location, 1);
    }
    // Paths come from the disk and are written as they are, unless a control
    // byte would break the line.
    const bool plainPath = std::none_of(file.path.begin(), file.path.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    writeOut((plainPath ? file.path : shownOut(file.path, Escape::Line)) + ":" + std::to_string(line) + ":" +
             shownOut(placeText(entry, index), Escape::Line) + "\n");
}

// Places every entry of one list. False when it cannot be read (the places
// of the entries before stay written).
bool placeList(Placer& placer, const std::string& path) {
    std::string reason;
    ListFile list;
    if (!openList(list, path, TextKind::Detect, &reason)) {
        reportTrouble(path, reason);
        return false;
    }
    ListVisitor visitor;
    visitor.entry = [&](const ListItem& item) {
        Entry entry = item.entry;
        placeEntry(placer, entry, item.index);
    };
    visitor.fault = [&](std::uint64_t where, LineFault fault, ExitCode) {
        if (fault != LineFault::Refused) return;
        writeErr("qevtool: " + path + ":" + std::to_string(where) + ": not an entry, passed over\n");
        ++placer.refused;
    };
    const bool walked = walkListEntries(list, visitor, &reason);
    closeList(list);
    if (!walked) reportTrouble(path, reason);
    return walked;
}

}  // namespace

int runPlaces(const PlacesOptions& options) {
    if (std::count(options.lists.begin(), options.lists.end(), "-") > 1) {
        writeErr("qevtool: places: standard input can be read only once\n");
        return kStatusTrouble;
    }
    // The TAG files are measured without the converter's measuring text.
    setQuiet(true);
    Placer placer;
    placer.location.keepLongNames = true;
    if (!platform::currentDirectory(&placer.here)) placer.here.clear();
    for (const std::string& path : options.lists)
        if (!placeList(placer, path)) placer.trouble = true;
    if (placer.leftOut > 0) {
        writeErr("qevtool: places: " + std::to_string(placer.leftOut) + (placer.leftOut == 1 ? " entry" : " entries") +
                 " left out, TAG file not found (the first: " + shownOut(placer.firstLeftOut, Escape::Line) + ")\n");
    }
    if (placer.trouble) return kStatusTrouble;
    return placer.leftOut > 0 || placer.refused > 0 ? kStatusProblems : kStatusClean;
}

}  // namespace qev::tool
