// dump: every entry of a list of any form, one a line, in input order.
#include "tool/commands.h"
#include "tool/entry_text.h"
#include "tool/tool_console.h"

namespace qev::tool {

int runDump(const DumpOptions& options) {
    std::string reason;
    ListForm form;
    if (!detectListForm(options.file, options.kind, &form, &reason)) {
        reportTrouble(options.file, reason);
        return kStatusTrouble;
    }
    ListVisitor visitor;
    visitor.entry = [&](const ListItem& item) {
        if (options.json) writeJsonLine(entryJson(item, form));
        else writeOut(shownOut(tabSeparated(item)));
    };
    visitor.refused = [&](std::uint64_t where, ExitCode) {
        writeErr("qevtool: " + options.file + ":" + std::to_string(where) + ": not an entry, passed over\n");
    };
    if (!walkListEntries(options.file, form, visitor, &reason)) {
        reportTrouble(options.file, reason);
        return kStatusTrouble;
    }
    return kStatusClean;
}

}  // namespace qev::tool
