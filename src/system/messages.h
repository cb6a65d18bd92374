// Every text the program shows, as the Shift-JIS bytes it is shown in. The
// texts are written readable in texts.def; the build makes their bytes
// (tools/make_texts.cpp), so no lack of memory or of a character-set module
// at run time can change what a message says.
#ifndef QEV_SYSTEM_MESSAGES_H
#define QEV_SYSTEM_MESSAGES_H

#include <cstddef>
#include <string_view>

#include "system/exit_code.h"

namespace qev {

// The Shift-JIS bytes of one text.
struct SjisText {
    const char* bytes;
    std::size_t size;
};

inline std::string_view sjis(const SjisText& text) { return {text.bytes, text.size}; }

// The message of an exit code (text::kNone for codes without one).
const SjisText& exitMessageText(ExitCode code);

namespace text {
#define QEV_TEXT(name, utf8) extern const SjisText name;
#include "system/texts.def"
#undef QEV_TEXT

inline const SjisText* const kTagListComment[] = {
    &kTagListComment1, &kTagListComment2, &kTagListComment3, &kTagListComment4, &kTagListComment5,
};
inline const SjisText* const kIndexComment[] = {
    &kIndexComment1, &kIndexComment2, &kIndexComment3, &kIndexComment4,
};
}  // namespace text

}  // namespace qev

#endif
