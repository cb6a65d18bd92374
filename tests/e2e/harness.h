// Harness of the end-to-end tests: a scratch directory per test, a runner that
// starts the qev program in it without a shell and captures its standard output,
// standard error and exit status byte for byte, and builders of the console
// texts and list preambles the program is expected to write.
//
// Every run goes through Scratch::run, which records every file already in the
// scratch directory (bytes, mode, link target) before the program starts and
// checks afterwards that none of them changed, except the files a case names
// as outputs. So no case can forget to check that its input list and its TAG
// files come out untouched.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace e2e {

using Bytes = std::string;

// Bytes and files as every test folder handles them (tests/support).
using qevtest::crlf;
using qevtest::entriesOf;
using qevtest::expectBytes;
using qevtest::le16;
using qevtest::le32;
using qevtest::readLe16;
using qevtest::readLe32;
using qevtest::repeat;
using qevtest::temporaryFolder;

// Shift-JIS bytes of a UTF-8 text, converted with iconv(3) "CP932".
Bytes sjis(const char* utf8);
inline Bytes sjis(const std::string& utf8) { return sjis(utf8.c_str()); }

// DOS packed time of day of a moment in local time: hour, minute, second / 2.
uint16_t dosTime(time_t when);

// An argument that the child replaces by the name of its own work file, for
// a case where the input or the output bears that name.
inline const std::string kWorkFileArgument = "<work file>";

struct RunOptions {
    std::vector<std::string> args;  // after the program's own path; see kWorkFileArgument
    // Names (relative to the scratch directory) that the run may create,
    // change or remove among the files that exist before it.
    std::vector<std::string> outputs;
    // Environment variables set in the child before exec.
    std::vector<std::pair<std::string, std::string>> env;
    // Runs in the child, in the scratch directory, just before exec; gets the
    // child's pid, which is the program's pid too.
    std::function<void(pid_t)> beforeExec;
    // When the tests run as root: run the program as the user nobody, with the
    // scratch directory and its files handed to that user first. A test that
    // sets this checks whyNoOrdinaryUser() (ordinary_user.h) before it.
    bool asOrdinaryUser = false;
    // With asOrdinaryUser: names (relative to the scratch directory) given
    // back to root once the tree is handed over, files of another user.
    std::vector<std::string> keptByRoot;
    // The signal the program is expected to end by; 0: it exits.
    int endedBySignal = 0;
    // Standard output, standard error or both on the slave side of a new
    // pseudo-terminal in raw mode (no "\n" to "\r\n" mapping); what the
    // program writes there arrives in RunResult::terminal.
    enum class Terminal { None, StdoutOnly, StderrOnly, StdoutAndStderr };
    Terminal terminal = Terminal::None;
};

struct RunResult {
    int status = -1;     // exit status, or -1 when the program did not exit
    int signal = 0;      // terminating signal, 0 when it exited
    Bytes out;           // standard output
    Bytes err;           // standard error
    Bytes terminal;      // what arrived on the pseudo-terminal (RunOptions::terminal)
    pid_t pid = 0;
    std::string workFileName;  // "QEV#" and the last seven digits of pid
};

// The name of the work file of a process.
std::string workFileNameFor(pid_t pid);

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const;
    // A relative name, from the scratch directory, of an absolute path such as
    // /dev/full: a name that begins with "/" would be read as an option.
    std::string fromRoot(const std::string& absolute) const;

    void write(const std::string& name, const Bytes& bytes, unsigned mode = 0644);
    Bytes read(const std::string& name) const;
    bool exists(const std::string& name) const;  // lstat: a dangling link exists
    unsigned mode(const std::string& name) const;  // permission bits
    void mkdir(const std::string& name);
    void symlink(const std::string& target, const std::string& name);
    void hardlink(const std::string& existing, const std::string& name);
    // Sets the modification time of a file; returns the time set.
    time_t touch(const std::string& name, time_t when);
    // Names of the entries of the scratch directory, in byte order.
    std::vector<std::string> list() const;
    // Names in the scratch directory that begin with "QEV#", the work files.
    std::vector<std::string> workFiles() const;
    // Names that begin with ".QEV#": the new files of replaced outputs.
    std::vector<std::string> newOutputs() const;

    // Runs qev in the scratch directory. The files present before the run are
    // checked afterwards (see above); failures are reported in the current test.
    RunResult run(const RunOptions& options);
    RunResult run(std::vector<std::string> args) {
        RunOptions options;
        options.args = std::move(args);
        return run(options);
    }
    RunResult run(std::vector<std::string> args, std::vector<std::string> outputs) {
        RunOptions options;
        options.args = std::move(args);
        options.outputs = std::move(outputs);
        return run(options);
    }

private:
    qevtest::ScratchDir scratch_;
    std::string dir_;
};

bool runningAsRoot();

// A UTF-8 locale for the runs on a terminal, and whether it is installed.
inline const char* const kUtf8Locale = "C.UTF-8";
bool haveUtf8Locale();

// Expected console texts (Shift-JIS).
extern const Bytes kErase;  // "\e[2K\e[80D"
Bytes banner();
// Kind names for the summary: "TAG", "一括検索ﾘｽﾄ", "ｲﾝﾃﾞｯｸｽ".
Bytes tagKind();
Bytes batchKind();
Bytes indexKind();
Bytes summary(const Bytes& inputKind, const std::string& inputName,
              const Bytes& outputKind, const std::string& outputName);
Bytes usage();                       // the six usage lines, no line end
// Banner, the line naming the refused argument (none when `refused` is
// null), erase, usage, bell, line end.
Bytes usageFailure(const char* refused = nullptr);
Bytes openFailure(const char* whichUtf8, const std::string& name);  // "入力", "出力", "ﾃﾝﾎﾟﾗﾘ"
Bytes exitMessage(const char* messageUtf8);  // erase, message, bell, line end
Bytes successTail();                 // the exit message of a successful run
Bytes progressLine();                // the analysis progress line
Bytes runningCount(uint32_t count, const Bytes& name);
Bytes lineTableStart();              // "ﾌｧｲﾙ行情報取得中..."
// The console text of reading a TAG file of `lines` lines: the start text and
// the count of every line read, up to lines + 1.
Bytes lineTableCounts(uint32_t lines);
Bytes doneLine(uint32_t count);
Bytes errorReport(uint32_t line, const Bytes& shown);  // ERORR line for 行番号不正, then the progress line
Bytes tagListComment();              // comment block of a text TAG list, with its empty line
Bytes indexComment();                // comment block of a text index, with its empty line

// The line that tells how many entries kept their location for want of their
// TAG file, and the first such name.
Bytes unconvertedLine(uint32_t count, const Bytes& firstName);
// The lines after it that name each TAG file with its count, at most ten,
// then how many more.
Bytes unconvertedFileLines(const std::vector<std::pair<uint32_t, Bytes>>& files);
// Both for a run whose unconverted entries all name one TAG file.
Bytes unconvertedLines(uint32_t count, const Bytes& name);

// Whole streams of a run that succeeds; `beforeTail` stands before its final
// message (an unconverted line).
Bytes successErr(const Bytes& inputKind, const std::string& inputName,
                 const Bytes& outputKind, const std::string& outputName, const Bytes& beforeTail = "");

// A work record: name, NUL, mark (0, '(' or '<'), location, key text, end.
Bytes workRecord(const Bytes& tagFile, char mark, uint32_t location, const Bytes& keyText);

}  // namespace e2e
