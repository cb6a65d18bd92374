/*
 * Decides from an input's first bytes whether it is binary or text, and refuses text that holds a
 * NUL. The list kind picks which of the two tests runs.
 */
#include "formats/input_form.h"

#include <cstring>

#include "formats/binary_tag_list.h"

namespace qev {
namespace {

// The byte at `at`, NUL beyond the bytes there are.
unsigned char byteAt(const unsigned char* bytes, std::size_t count, std::size_t at) {
    return at < count ? bytes[at] : 0;
}

}  // namespace

bool showsBatchMagic(const unsigned char* bytes, std::size_t count) {
    const std::size_t letters = kMagicSize - 1;
    // The letters at offset 4 need 14 bytes; with fewer, the compare below would read past the
    // input. The NUL is not counted, since the end of the bytes may stand for it.
    if (count < kMagicOffset + letters) return false;
    return std::memcmp(bytes + kMagicOffset, kBatchMagic, letters) == 0 &&
           byteAt(bytes, count, kMagicOffset + letters) == 0;
}

bool showsBinaryIndex(const unsigned char* bytes, std::size_t count) {
    return count > 0 && byteAt(bytes, count, 0) == 0 && byteAt(bytes, count, 1) == 0;
}

ExitCode decideInputForm(ListKind kind, const unsigned char* bytes, std::size_t count, bool* binary) {
    if (count == 0) return kReadError;
    if (count > kDetectionSize) count = kDetectionSize;
    const bool index = kind == IndexList;
    *binary = index ? showsBinaryIndex(bytes, count) : showsBatchMagic(bytes, count);
    // Only the detection bytes are searched, so a text list whose first NUL is at offset 2500
    // passes here. On a refusal *binary is already set to false.
    if (!*binary && std::memchr(bytes, 0, count) != nullptr) return index ? kNotBinaryIndex : kBadBatchList;
    return kSuccess;
}

}  // namespace qev
