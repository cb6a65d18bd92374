// Shift-JIS byte rules: lead bytes and upper-casing.
//
// A lead byte (0x81 to 0x9F, 0xE0 to 0xFC) and the byte after it form one
// double-byte character; the trail byte may look like an ASCII letter or a
// backslash and must never be taken for one.
#ifndef QEV_SCAN_SJIS_H
#define QEV_SCAN_SJIS_H

namespace qev {

constexpr bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The one case folding of the program: an ASCII letter a to z becomes A to
// Z, every other byte stays as it is.
inline unsigned char upperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c & ~0x20) : c; }
inline char upperAscii(char c) { return static_cast<char>(upperAscii(static_cast<unsigned char>(c))); }

// Upper-cases the ASCII letters a to z of a NUL-terminated string in place,
// leaving every double-byte character, and half-width katakana, as they are.
void toUpperSjis(char* text);

}  // namespace qev

#endif
