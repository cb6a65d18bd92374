// dump: every entry of one or more lists of any form, one a line, in input
// order. With several lists each line begins with its list's name and a
// tab, as find writes it; a list that cannot be read is told (in JSON also
// as an object of its own) and the others are dumped all the same.
#include "locate/tag_file.h"
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {
namespace {

// The path at which the TAG file of an entry is found, or "" when nothing is
// there (or the entry names a list, not a file).
std::string foundPath(const Entry& entry) {
    if (namesListJump(entry.tagFile)) return "";
    std::string name;
    nameTagFile(entry.tagFile, name);
    std::string path = findTagFile(name);
    platform::FileIdentity identity;
    return platform::ops().identifyPath(path.c_str(), &identity) == 0 ? path : "";
}

std::string shownLine(const DumpOptions& options, const std::string& path, const ListItem& item) {
    std::string line = options.files.size() > 1 ? path + "\t" : std::string();
    line += tabSeparated(item);
    if (options.list.base.empty()) return line;
    // The path found from --base, as a fourth field.
    line.pop_back();
    return line + "\t" + shownOut(foundPath(item.entry), Escape::Field) + "\n";
}

void tellTrouble(const DumpOptions& options, const std::string& path, const std::string& reason) {
    reportTrouble(path, reason);
    if (options.json) writeJsonLine({{"type", "error"}, {"file", jsonName(path)}, {"reason", reason}});
}

// False when the list could not be read or walked.
bool dumpList(const DumpOptions& options, const std::string& path) {
    std::string reason;
    ListFile list;
    if (!openList(list, path, options.list, &reason)) {
        tellTrouble(options, path, reason);
        return false;
    }
    warnOfUtf8List(list);
    ListVisitor visitor;
    visitor.entry = [&](const ListItem& item) {
        if (!options.json) {
            writeOut(shownLine(options, path, item));
            return;
        }
        nlohmann::json object = entryJson(item, list, "entry");
        if (!options.list.base.empty()) {
            const std::string found = foundPath(item.entry);
            object["path"] = found.empty() ? nlohmann::json(nullptr) : jsonName(found);
        }
        writeJsonLine(object);
    };
    visitor.fault = [&](std::uint64_t where, LineFault fault, Refusal why) {
        if (fault == LineFault::Refused)
            writeErr("qevtool: " + path + ":" + std::to_string(where) + ": " +
                     readingText(*list.reader, list.form, refused(why)) + "\n");
    };
    const bool walked = walkListEntries(list, visitor, &reason);
    closeList(list);
    if (!walked) tellTrouble(options, path, reason);
    return walked;
}

}  // namespace

int runDump(const DumpOptions& options) {
    bool trouble = false;
    for (const std::string& path : options.files) {
        if (outputReaderGone()) break;
        if (!dumpList(options, path)) trouble = true;
    }
    return trouble ? kStatusTrouble : kStatusClean;
}

}  // namespace qev::tool
