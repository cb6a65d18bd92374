// Telling a binary list from a text one by its first bytes, the detection
// bytes: at most the first 2000 bytes of the file, read once and kept, so
// that the reader goes on from them and a pipe reads as a file does.
//
// A binary TAG list has the NUL-terminated string "VROOK_LIST" at offset 4;
// a binary index begins with two zero bytes (its slot 0). A byte beyond the
// detection bytes counts as NUL, as a string cut by the end of the bytes ends
// there: so the magic may end with the file after its 14th byte, and a file
// of one NUL byte begins with two zero bytes. Neither form may be text with a
// NUL byte among its detection bytes.
#ifndef QEV_FORMATS_INPUT_FORM_H
#define QEV_FORMATS_INPUT_FORM_H

#include <cstddef>

#include "formats/list_form.h"
#include "system/exit_code.h"

namespace qev {

inline constexpr std::size_t kDetectionSize = 2000;

// True when the first `count` bytes show the magic of a binary TAG list.
bool showsBatchMagic(const unsigned char* bytes, std::size_t count);

// True when the first `count` bytes show the zero slot 0 of a binary index;
// no bytes at all show nothing.
bool showsBinaryIndex(const unsigned char* bytes, std::size_t count);

// Decides the form of an input of `kind` from its first `count` bytes (at
// most kDetectionSize): a TAG list is binary when it shows the magic, an
// index when it shows the zero slot. Returns 0 with `*binary` set, 4 when
// there is no byte (an empty input), 10 for an index that is text with a NUL
// byte, 15 for a TAG list that is text with a NUL byte.
ExitCode decideInputForm(ListKind kind, const unsigned char* bytes, std::size_t count, bool* binary);

}  // namespace qev

#endif
