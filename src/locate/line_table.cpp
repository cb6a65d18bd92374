#include "locate/line_table.h"

#include "run/console.h"
#include "run/dos_path.h"
#include "run/messages.h"
#include "scan/environment.h"
#include "scan/sjis.h"

namespace qev {

int checkLineTable(RunState& state, std::string& name) {
    LineTable& table = state.lineTable;
    expandEnvironment(name, state.entry.tagFile);
    if (name.size() > kMaxCachedName) {
        table.cachedName.clear();
        return -1;
    }
    toUpperSjis(name.data());
    if (!table.cachedName.empty() && name == table.cachedName) return 0;
    table.cachedName = name;
    return -1;
}

ExitCode buildLineTable(RunState& state, const std::string& name) {
    LineTable& table = state.lineTable;
    printOut(sjis(text::kReadingLines));
    InputFile file;
    if (!openInput(file, resolveDosName(name).c_str())) return kTagFileNotFound;
    table.offsets.clear();
    table.offsets.push_back(0);
    table.lineCount = 1;
    ExitCode code = kSuccess;
    for (;;) {
        printCounter(table.lineCount, "");
        table.offsets.push_back(static_cast<std::uint32_t>(tellInput(file)));
        std::size_t count = 0;
        // Only where each line ends matters, so its bytes are not copied.
        int result = readInputLine(file, nullptr, kLineBufferSize - 1, &count);
        if (result == -1) break;
        if (result == -2) {
            code = kReadError;
            break;
        }
        ++table.lineCount;
    }
    closeInput(file);
    return code;
}

}  // namespace qev
