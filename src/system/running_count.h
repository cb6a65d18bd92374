// The progress line and the running count on standard output: "\e[5m   %s中..."
// names the pass under way, and after it each entry or line read shows its
// count and a name. On a terminal the count is refreshed about 30 times a
// second; a file or a pipe gets every count. Nothing is shown when quiet.
#ifndef QEV_SYSTEM_RUNNING_COUNT_H
#define QEV_SYSTEM_RUNNING_COUNT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/messages.h"

namespace qev {

// "\e[2K\e[80D\e[5m   %s中...\e[m  "
void printProgress(const SjisText& passName);
// A running count shows at most this many bytes of a name or a key.
inline constexpr std::size_t kShownNameBytes = 50;
// "\e[s%05u %-.50s\e[0K\e[u": a count and at most kShownNameBytes of a name,
// the backspaces it begins with passed over.
void printCounter(std::uint32_t count, const char* name);
// printCounter with the first `nameLength` bytes of `name` (at most kShownNameBytes),
// which need not end there.
void printCounterName(std::uint32_t count, const char* name, std::size_t nameLength);
// The running counts first to last with no name, as printCounter(count, "")
// for each in turn would write them.
void printCounterRun(std::uint32_t first, std::uint32_t last);
// The digits of the last running count made, zero-padded to five: the next
// count is most often one more, made by stepping them in place.
struct CounterDigits {
    char digits[16] = {};
    std::size_t length = 0;  // 0 until a count is made
    std::uint32_t value = 0;
    // In line for the counts that come most: the same again (a binary
    // index's lines of one hash) and one more. One more is stepped in a
    // machine word, so that the digits are stored whole: a count is copied
    // out right after it is made, and a load of bytes stored one by one
    // just before waits for those stores to finish.
    void make(std::uint32_t count) {
        if (length != 0 && count == value) return;
        if (length != 0 && length < 8 && count == value + 1) {
            std::uint64_t word = 0;
            std::memcpy(&word, digits, sizeof word);
            // Nine times in ten only the last digit moves.
            const auto last = static_cast<unsigned>(8 * (length - 1));
            if (((word >> last) & 0xFFu) != '9') {
                word += std::uint64_t{1} << last;
                std::memcpy(digits, &word, sizeof word);
                value = count;
                return;
            }
            if (stepDigits(word, length)) {
                std::memcpy(digits, &word, sizeof word);
                value = count;
                return;
            }
        }
        makeAnew(count);
    }
    // One more than the count whose `length` digits (fewer than eight)
    // begin `word`, the bytes after them cleared; false when every digit is
    // 9 (the count gets one digit more).
    static bool stepDigits(std::uint64_t& word, std::size_t length) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        const auto shift = static_cast<unsigned>(8 * (8 - length));
        // The last digit in the low byte, the places above the count zero.
        const std::uint64_t places = __builtin_bswap64(word << shift);
        // Each digit + 0xC6 is 0xF6 to 0xFF: the one added carries through the trailing nines.
        const std::uint64_t stepped = places + 0xC6 * kOnes + 1;
        if (((stepped >> (8 * length)) & 0xFFu) != 0xC6u) return false;
        // A place that carried is 0 and becomes '0'; the others lose the 0xC6 again.
        const std::uint64_t kept = (stepped >> 7u) & kOnes;
        word = __builtin_bswap64(stepped - 0xC6 * kept + '0' * (kept ^ kOnes)) >> shift;
        return true;
    }
    void makeAnew(std::uint32_t count);
};

}  // namespace qev

#endif
