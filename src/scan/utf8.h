// UTF-8 as it is met in lists written on Linux: the byte order mark an editor
// may put first, and whether the first bytes of a list read as UTF-8 text.
#ifndef QEV_SCAN_UTF8_H
#define QEV_SCAN_UTF8_H

#include <cstddef>
#include <string_view>

namespace qev {

// The UTF-8 byte order mark, EF BB BF.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool startsWithUtf8Bom(const unsigned char* bytes, std::size_t size);

// True when `bytes` begin with the byte order mark, or are valid UTF-8 (no
// overlong form, no surrogate, nothing above U+10FFFF) holding at least one
// multi-byte character. A character cut by the end of the bytes counts as
// valid as far as it goes, for these are the first bytes of a longer file.
// Plain ASCII is not flagged. Shift-JIS text practically never is: its
// lead bytes 0x81 to 0x9F cannot begin a UTF-8 character, and its other
// pairs rarely fit UTF-8's patterns; a few half-width katakana alone can.
bool looksLikeUtf8(const unsigned char* bytes, std::size_t size);

}  // namespace qev

#endif
