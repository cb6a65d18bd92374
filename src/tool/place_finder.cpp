#include "tool/place_finder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "formats/entry.h"
#include "locate/tag_file.h"
#include "scan/utf8.h"
#include "system/console.h"
#include "system/platform.h"
#include "tool/commands.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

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
const FoundFile& findFile(PlaceFinder& finder, const char* tagFile) {
    nameTagFile(tagFile, finder.name);
    auto known = finder.files.find(finder.name);
    if (known != finder.files.end()) return known->second;
    FoundFile& file = finder.files[finder.name];
    int fd = -1;
    if (openTagFile(finder.name, &fd, &file.openPath) == kSuccess && fd >= 0) {
        platform::ops().close(fd);
        file.found = true;
        file.path = placePath(file.openPath, finder.here);
    }
    return file;
}

PlaceFound leaveOut(PlaceFinder& finder, const char* tagFile) {
    if (finder.leftOut++ == 0) finder.firstLeftOut = tagFile;
    return PlaceFound::LeftOut;
}

// The table the converter used last: the kept one, or the one of a name
// that is never kept.
const LineTable& lastTable(const LocationState& state) {
    return state.lineTables.current != nullptr ? *state.lineTables.current : state.lineTables.unkept;
}

void noteLineStart(const LineTable& table, std::uint32_t line, Place* place) {
    const std::vector<std::uint32_t>& starts = table.offsets;
    if (starts.empty()) return;
    place->fileEnd = starts.back();
    place->lineStart = line < starts.size() ? starts[line] : starts.back();
    place->lineStartKnown = true;
}

// A line that is no entry, named on standard error.
void tellRefused(const std::string& path, std::uint64_t where) {
    writeErr("qevtool: " + path + ":" + std::to_string(where) + ": not an entry, passed over\n");
}

// Reads one list. False when it cannot be read.
bool walkList(const std::string& path, const ListsOptions& options, const ListVisitor& visitor) {
    std::string reason;
    ListFile list;
    bool walked = openList(list, path, ListOptions{.utf8 = options.utf8, .kind = options.kind, .base = options.base}, &reason);
    if (walked) {
        warnOfUtf8List(list);
        walked = walkListEntries(list, visitor, &reason);
        closeList(list);
    }
    if (!walked) reportTrouble(path, reason);
    return walked;
}

}  // namespace

bool startPlaceFinder(PlaceFinder& finder, const std::string& base, const char* command) {
    // The TAG files are measured without the converter's measuring text.
    setQuiet(true);
    finder.location.keepLongNames = true;
    if (!platform::currentDirectory(&finder.here)) finder.here.clear();
    if (!base.empty() && platform::ops().pathExists((base + "/.").c_str()) != 1) {
        writeErr(std::string("qevtool: ") + command + ": --base " + shownOut(base, Escape::Line) + ": no folder\n");
        return false;
    }
    setTagFileFolder(base);
    return true;
}

void endPlaceFinder(PlaceFinder& finder) {
    if (finder.fd >= 0) platform::ops().close(finder.fd);
    finder.fd = -1;
    finder.fdFile = nullptr;
    setTagFileFolder("");
}

PlaceFound findPlace(PlaceFinder& finder, Entry& entry, bool wantLineStart, Place* place) {
    *place = Place{};
    if (std::strcmp(entry.tagFile, kListJump) == 0) return PlaceFound::ListJump;
    const FoundFile& file = findFile(finder, entry.tagFile);
    if (!file.found) return leaveOut(finder, entry.tagFile);
    place->file = &file;
    if (entry.locationText[0] == '\0') {
        // An entry without a location is the start of its file.
        if (wantLineStart) place->lineStartKnown = true;
        return PlaceFound::Placed;
    }
    if (entry.locationKind == kFilePointer) {
        place->pointer = true;
        place->at = entry.location;
        // A file pointer becomes its line as qev -L converts it.
        if (convertLocation(entry, Line, finder.location) != kSuccess || entry.locationKind != kLineNumber)
            return leaveOut(finder, entry.tagFile);
        noteLineStart(lastTable(finder.location), entry.location, place);
    } else if (wantLineStart) {
        Entry start = entry;
        if (convertLocation(start, Pointer, finder.location) != kSuccess || start.locationKind != kFilePointer)
            return leaveOut(finder, entry.tagFile);
        noteLineStart(lastTable(finder.location), entry.location, place);
    }
    // Line 0 is the start of the file, as for a conversion to a pointer.
    place->line = std::max<std::uint32_t>(entry.location, 1);
    return PlaceFound::Placed;
}

std::string placeBytes(PlaceFinder& finder, const Place& place, std::uint32_t from, std::size_t most) {
    std::string bytes;
    if (place.file == nullptr || !place.lineStartKnown || from >= place.fileEnd) return bytes;
    most = std::min<std::size_t>(most, place.fileEnd - from);
    if (finder.fdFile != place.file) {
        if (finder.fd >= 0) platform::ops().close(finder.fd);
        finder.fd = platform::ops().open(place.file->openPath.c_str(), platform::OpenMode::ReadNoWait);
        finder.fdFile = finder.fd >= 0 ? place.file : nullptr;
    }
    if (finder.fd < 0) return bytes;
    bytes.resize(most);
    const long n = platform::ops().readAt(finder.fd, bytes.data(), most, from);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

void tellLeftOut(const PlaceFinder& finder, const char* command) {
    if (finder.leftOut == 0) return;
    writeErr(std::string("qevtool: ") + command + ": " + std::to_string(finder.leftOut) +
             (finder.leftOut == 1 ? " entry" : " entries") + " left out, TAG file not found (the first: " +
             shownOut(finder.firstLeftOut, Escape::Line) + ")\n");
}

bool walkLists(const char* command, const ListsOptions& options, const std::function<void(const ListItem&)>& entry,
               std::uint64_t* refused) {
    if (std::count(options.lists.begin(), options.lists.end(), "-") > 1) {
        writeErr(std::string("qevtool: ") + command + ": standard input can be read only once\n");
        return false;
    }
    bool every = true;
    for (const std::string& path : options.lists) {
        ListVisitor visitor;
        visitor.entry = entry;
        visitor.fault = [&](std::uint64_t where, LineFault fault, Refusal) {
            if (fault != LineFault::Refused) return;
            tellRefused(path, where);
            ++*refused;
        };
        if (!walkList(path, options, visitor)) every = false;
    }
    return every;
}

}  // namespace qev::tool
