// dump: every entry of a list of any form, one a line, in input order.
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {

int runDump(const DumpOptions& options) {
    std::string reason;
    ListFile list;
    if (!openList(list, options.file, options.kind, &reason)) {
        reportTrouble(options.file, reason);
        return kStatusTrouble;
    }
    ListVisitor visitor;
    visitor.entry = [&](const ListItem& item) {
        if (options.json) writeJsonLine(entryJson(item, list, "entry"));
        else writeOut(tabSeparated(item));
    };
    // A refused entry is told on standard error and leaves the status at 0; faults such as a long
    // line or a missing last line end are not shown.
    visitor.fault = [&](std::uint64_t where, LineFault fault, ExitCode) {
        if (fault == LineFault::Refused)
            writeErr("qevtool: " + options.file + ":" + std::to_string(where) + ": not an entry, passed over\n");
    };
    // Entries go out as the walk meets them, so those before a failure have already been written
    // when the status becomes 2.
    const bool walked = walkListEntries(list, visitor, &reason);
    closeList(list);
    if (!walked) {
        reportTrouble(options.file, reason);
        return kStatusTrouble;
    }
    return kStatusClean;
}

}  // namespace qev::tool
