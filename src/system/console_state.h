// What the console's messages and its running count share: standard output
// held in a fixed buffer, and what startConsole found of the two streams.
// Only the console's own files include it.
#ifndef QEV_SYSTEM_CONSOLE_STATE_H
#define QEV_SYSTEM_CONSOLE_STATE_H

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "system/platform.h"

namespace qev {

// Standard output is written out once it holds this much.
inline constexpr std::size_t kPendingLimit = 65536;

struct ConsoleState {
    char pending[kPendingLimit];  // standard output not yet written
    std::size_t used = 0;
    bool outTerminal = false;
    bool errTerminal = false;
    bool outUtf8 = false;
    bool errUtf8 = false;
    bool quiet = false;
    // A write to standard output failed since the console was started.
    bool outFailed = false;
    // Shift-JIS to UTF-8 for a terminal that shows UTF-8, opened once.
    platform::TextConverter* toUtf8 = nullptr;
};

extern ConsoleState console;

inline constexpr std::string_view kEraseLine = "\x1b[2K\x1b[80D";

// Writes out what standard output holds, to make room for more.
void makeRoom();
// Appends the pieces of one console item to standard output; a terminal gets
// it at once.
void toOut(std::initializer_list<std::string_view> pieces);

}  // namespace qev

#endif
