// The console: every banner, summary, progress line, running count, per-line
// error report and exit message goes through here, and nothing else writes
// escape sequences or message bytes.
//
// Standard error carries the banner, the summary, open failures and exit
// messages; standard output the progress lines, counts, done lines and
// per-line reports. Standard output is held in a fixed buffer (written out
// before anything goes to standard error, and at the end); on a terminal it
// is written after each line and its running counts are refreshed at most
// about 30 times a second. On a terminal whose locale is UTF-8 the Shift-JIS
// text is shown in UTF-8; files and pipes always get the Shift-JIS bytes.
// Names typed on the command line and the system's reasons are in the
// user's own character set already and are written as they are.
// Nothing here allocates memory, so a run that ran out of it can still say so.
// The progress line and the running count have a file of their own
// (running_count.h), included here for the steps that print both.
#ifndef QEV_SYSTEM_CONSOLE_H
#define QEV_SYSTEM_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "system/exit_code.h"
#include "system/messages.h"
#include "system/running_count.h"

namespace qev {

// Looks at both streams once (terminal? UTF-8 locale?). Without it the
// console writes plain Shift-JIS, every count, as to a file.
void startConsole();
// Quiet: no progress line, running count or measuring text from now on.
void setQuiet(bool quiet);
// Writes out what standard output holds.
void flushConsole();

void printBanner();
// The short usage of --help and the version line of --version, on standard
// output. False when standard output did not take all of it.
bool printHelp();
bool printVersion();
// "   引数<< %s >>が無効です.\n": the command-line argument refused, as typed.
void printRefusedArgument(const char* argument);
// "   入力%sﾌｧｲﾙ名：%s\n   書込%sﾌｧｲﾙ名：%s\n\n"
void printSummary(const SjisText& inputKind, const char* inputName, const SjisText& outputKind, const char* outputName);
// "%sﾌｧｲﾙ：%s がｵｰﾌﾟﾝ出来ません." with no line end; on a terminal it is
// followed by the system's reason for the last failed open and a line end.
void printOpenFailure(const SjisText& whichFile, const char* name);
// "\e[2K\e[80D   %05u 個のTAGを変換できませんでした. (%s)\n" on standard error:
// how many entries kept their location, and the first one's TAG file name.
void printUnconverted(std::uint32_t count, const char* firstName);
// "\e[2K\e[80D   %05u 個: %s\n" on standard error: one TAG file of those
// that left entries unconverted, with its count.
void printUnconvertedFile(std::uint32_t count, const char* listedName);
// "\e[2K\e[80D   ほか %u ﾌｧｲﾙ\n": how many more files did.
void printMoreUnconvertedFiles(std::uint32_t count);
// "\e[2K\e[80D   入力ﾌｧｲﾙ：%s はｲﾝﾃﾞｯｸｽﾌｧｲﾙのようです. (...)\n", or the
// same saying TAGﾘｽﾄ, on standard error: the input reads as the other kind
// of list. The name as typed.
void printLooksLikeOtherKind(const char* inputName, bool looksLikeIndex);
// The line of an exit code: its message, or for 16 the TAG file name line.
void printExitMessage(ExitCode code, const char* tagFile);

// "\e[2K\e[80D   %05u 個の%sを%sました.\n"
void printDone(std::uint32_t count, const SjisText& kindName, const SjisText& verb);
// "\e[2K\e[80D   ERORR:%05u（%s）%.45s\n" with the message of `code`, or
// with `message`.
void printLineError(std::uint32_t line, ExitCode code, const char* shownText);
void printLineError(std::uint32_t line, const SjisText& message, const char* shownText);
// "\e[2K\e[80D   入力ﾌｧｲﾙ：%s はUTF-8のようです. (-U でUTF-8として読みます)\n"
// on standard error: the input looks like UTF-8 and is read as Shift-JIS.
void printUtf8Warning(const char* inputName);
// The measuring text of a TAG file (already Shift-JIS) on standard output;
// nothing when quiet.
void printOut(std::string_view bytes);

}  // namespace qev

#endif
