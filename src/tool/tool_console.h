// What qevtool writes: standard output and standard error through the
// platform layer, each collected in a buffer and written out at the end (or
// when it grows large).
//
// Texts from the lists are Shift-JIS. Under a locale whose character set is
// UTF-8 they are written in UTF-8, to terminals, files and pipes alike; with
// --raw, or under any other locale, they are the lists' own bytes. A byte
// that does not convert is written as the escape \xNN, never dropped, and a
// control byte from a list never reaches the output raw (see Escape).
//
// JSON is always UTF-8: a text is {"text": …} when its Shift-JIS bytes come
// back exactly from that UTF-8, and {"bytes": "<base64>"} otherwise, so that
// nothing is lost.
#ifndef QEV_TOOL_TOOL_CONSOLE_H
#define QEV_TOOL_TOOL_CONSOLE_H

#include <string>
#include <string_view>

#include "system/platform.h"

#include <nlohmann/json.hpp>

namespace qev::tool {

// Forgets what it knew of the locale and of standard output (a terminal?),
// which are looked at when a text first needs them. With `raw` list texts
// keep their own bytes whatever the locale.
void startToolConsole(bool raw = false);

void writeOut(const std::string& bytes);
void writeErr(const std::string& bytes);
// Writes out both buffers. False when anything meant for standard output
// could not be written, since the last start: the results are incomplete.
bool flushToolConsole();
// True when a write to standard output failed because its reader went away
// (a pipe into `head`): the command stops where it is, and nothing more is
// written to standard error either.
bool outputReaderGone();

// How a text from a list is written.
enum class Escape {
    // A field of a tab-separated line: tab, CR, LF and backslash become \t,
    // \r, \n and \\, every other control byte and every byte that does not
    // convert \xNN. Such a line cannot be spoofed by what a list holds.
    Field,
    // A text in a line meant to be read (a message, an index line): control
    // bytes other than tab and bytes that do not convert become \xNN;
    // backslashes, which DOS names are full of, stay as they are.
    Line,
    // As Line; but with --raw and standard output no terminal, the own
    // bytes exactly, so that what find writes is itself an index.
    Exact,
};

// A Shift-JIS text from a list as standard output shows it.
std::string shownOut(const std::string& sjisText, Escape how);
// The same text as a JSON message shows it: UTF-8, escaped as Line.
std::string shownUtf8(const std::string& sjisText);

// Converts a text typed in UTF-8 to Shift-JIS; false when some bytes do not
// convert.
bool utf8ToSjis(const std::string& utf8, std::string* sjisText);
// Converts Shift-JIS to UTF-8; false when some bytes do not convert.
bool sjisToUtf8(const std::string& sjisText, std::string* utf8);
// True when the locale's character set is UTF-8 and --raw was not given.
bool textsInUtf8();
// True when the locale's character set is UTF-8. Asked of the system once
// after each start, when first needed.
bool localeUsesUtf8();
// True when every byte of `text` is ASCII, the same in every character set.
bool isAsciiText(std::string_view text);

// "cannot be opened" and the system's reason for the last open that failed.
std::string cannotOpen();

std::string base64(const std::string& bytes);
// A JSON value for a Shift-JIS text: {"text": utf8} or {"bytes": base64}.
nlohmann::json jsonText(const std::string& sjisText);

// A JSON value for a file name as the command line gave it (the locale's
// bytes, not Shift-JIS): {"text": name} when it is UTF-8, {"bytes": base64}
// otherwise.
nlohmann::json jsonName(const std::string& name);

// One JSON object and a line end, as writeJsonLine writes it.
std::string jsonLine(const nlohmann::json& value);
// One JSON object and a line end on standard output.
void writeJsonLine(const nlohmann::json& value);

}  // namespace qev::tool

#endif
