#include "scan/line_reader.h"

namespace qev {

int readLine(InputFile& input, char* buffer) {
    for (;;) {
        std::uint64_t start = tellInput(input);
        std::size_t count = 0;
        int result = readInputLine(input, buffer, kLineBufferSize - 1, &count);
        if (result != 0) return result == -1 ? kEndOfInput : kReadFailed;
        buffer[count] = '\0';
        if (buffer[0] == 26) {
            buffer[0] = '\0';
            return kEndOfInput;
        }
        if (buffer[0] != '\0') return kLineRead;
        // A NUL where a line begins: step over that one byte and read again.
        if (!seekInput(input, start + 1)) return kReadFailed;
    }
}

}  // namespace qev
