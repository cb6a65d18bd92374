// What qevtool writes: standard output and standard error through the
// platform layer, each collected in a buffer and written out at the end (or
// when it grows large).
//
// Texts from the lists are Shift-JIS. On a terminal with a UTF-8 locale they
// are shown in UTF-8; files and pipes get the Shift-JIS bytes. JSON is
// always UTF-8, and a text whose bytes do not all convert is written as
// {"bytes": "<base64 of the exact bytes>"}, so that nothing is lost.
#ifndef QEV_TOOL_TOOL_CONSOLE_H
#define QEV_TOOL_TOOL_CONSOLE_H

#include <string>

#include "system/platform.h"

#include <nlohmann/json.hpp>

namespace qev::tool {

// Looks once at standard output and standard error (terminal? UTF-8 locale?).
void startToolConsole();

void writeOut(const std::string& bytes);
void writeErr(const std::string& bytes);
// Writes out both buffers. False when anything meant for standard output
// could not be written, since the last start: the results are incomplete.
bool flushToolConsole();

// A Shift-JIS text as standard output should show it.
std::string shownOut(const std::string& sjisText);
// The same for standard error, where messages name files and texts.
std::string shownErr(const std::string& sjisText);

// Converts a text typed in UTF-8 to Shift-JIS; false when some bytes do not
// convert.
bool utf8ToSjis(const std::string& utf8, std::string* sjisText);
// Converts Shift-JIS to UTF-8; false when some bytes do not convert.
bool sjisToUtf8(const std::string& sjisText, std::string* utf8);

// "cannot be opened" and the system's reason for the last open that failed.
std::string cannotOpen();

std::string base64(const std::string& bytes);
// A JSON value for a Shift-JIS text: a string, or {"bytes": base64}.
nlohmann::json jsonText(const std::string& sjisText);

// One JSON object and a line end on standard output.
void writeJsonLine(const nlohmann::json& value);

}  // namespace qev::tool

#endif
