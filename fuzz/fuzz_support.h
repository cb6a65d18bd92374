// Shared pieces of the fuzz targets: a quiet console, memory-backed files
// holding the fuzzed bytes, and a scratch directory for files that must have
// a name.
#ifndef QEV_FUZZ_FUZZ_SUPPORT_H
#define QEV_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/entry.h"

namespace qev::fuzz {

// Replaces the console writes (descriptors 1 and 2) by a sink and makes the
// streams look like files; every other write goes to the real system call.
// Safe to call more than once.
void quietConsole();

// Keeps the program inside the current directory: a path that is absolute
// or climbs with ".." cannot be opened, listed or found, so a fuzzed TAG
// file name can never reach a device or a file of the machine. The
// environment is replaced by one variable, QEVDIR=".", so that %NAME%
// references expand the same way on every machine.
void confineToCurrentDirectory();

// A memory-backed, seekable file holding `size` bytes of `data`, positioned
// at its start. Returns its descriptor; aborts when none can be made.
int memoryFile(const std::uint8_t* data, std::size_t size);

// An empty memory-backed file for output.
int memoryOutput();

// A directory made once for this process, without a trailing slash, and
// removed when the process exits normally. It is made in QEV_FUZZ_SCRATCH
// when that is set, else in /dev/shm when there is one, else in TMPDIR or
// /tmp.
const std::string& scratchDirectory();

// Makes the file names among libFuzzer's arguments absolute (the corpus
// directories, inputs, -artifact_prefix, -exact_artifact_path, -dict), adds
// an -artifact_prefix of the current directory when there is none, and then
// changes into the scratch directory. Called from LLVMFuzzerInitialize, so
// that a relative corpus or a crash input still means the directory the
// target was started in.
void enterScratchDirectory(int* argc, char*** argv);

// Writes `size` bytes to the file `path`, replacing it; aborts on failure.
void writeWholeFile(const std::string& path, const void* data, std::size_t size);

// The file descriptor of the null device, opened once.
int nullDevice();

// Descriptors the program opens through the platform table are noted from
// trackDescriptors() on; expectAllClosed() aborts, as a finding, when a run
// has left one open.
void trackDescriptors();
void expectAllClosed();

// The line as a parser in place takes it (see formats/text_line.h): the
// `length` bytes at `data` end in CR LF and hold no other CR, LF or NUL.
bool takenInPlace(const std::uint8_t* data, std::size_t length);

// Aborts, as a finding, when two entries of the same line differ in what a
// writer uses: the name, the text, whether there is a location, its value
// and its kind.
void expectSameEntry(const qev::Entry& inPlace, const qev::Entry& general);

// The set-up of a target that works on files: a quiet console, the scratch
// directory entered, the program confined to it, and the console started.
void setUpFileTarget(int* argc, char*** argv);

}  // namespace qev::fuzz

#endif
