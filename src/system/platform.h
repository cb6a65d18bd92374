// The platform layer: the only unit that talks to the operating system.
//
// Every call is thin: one system call, its result turned into our types and a
// status, no retries and no messages. The rest of the program reaches files,
// the console, the environment and the process identifier through `ops()`, a
// table of function pointers that a test may replace to make the Nth open,
// read, write, seek or close fail.
//
// Services of the old DOS system are provided here in their Linux form:
//  - file identity (device and inode) takes the place of the read-only trick
//    that kept an output from truncating the input;
//  - the packed DOS time of a file's last write comes from its modification
//    time in local time: hour << 11 | minute << 5 | second / 2;
//  - directories are listed so that DOS names of TAG files can be looked up
//    without regard to letter case (see dos_path.h).
//
// Three services keep a run sound where DOS had nothing to fear: closed
// standard descriptors are filled with /dev/null before any file is opened,
// an output written in place is locked while one run writes it, and a run
// that is told to stop by a signal removes its work file and its new output
// first.
#ifndef QEV_SYSTEM_PLATFORM_H
#define QEV_SYSTEM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qev::platform {

enum class OpenMode {
    Read,          // an existing file for reading; a directory is refused
    WriteNew,      // for writing, created or truncated; a symbolic link is refused
    ReadNoWait,    // for reading, never waiting to open (a FIFO, a device); any kind of file
    CreateNew,     // for writing and reading back, created new: refused when anything has the name
    WriteExisting, // an existing file for writing, neither created nor truncated
};

// The outcome of locking a file for writing.
enum class LockResult {
    Locked,
    Unsupported,  // the file's system keeps no locks; nothing was locked
    Failed,
};

enum class SeekFrom { Start, End };

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool regular = false;  // a regular file: no directory, FIFO, device or socket
    std::int64_t modifiedNanos = 0;  // the time of the last change of its contents
    std::uint64_t size = 0;
    std::uint64_t links = 0;       // how many names the file has
    std::uint32_t owner = 0;       // its user and group
    std::uint32_t group = 0;
    std::uint32_t permissions = 0; // its permission bits, set-user-ID, set-group-ID and sticky included
};

struct Ops {
    // A descriptor (0 or more), or -1.
    int (*open)(const char* path, OpenMode mode);
    // Opens a file for writing, created if missing, never truncated, and says
    // whether this open created it (false too where it cannot tell, as for a
    // link to a missing file). A descriptor, or -1.
    int (*openOutput)(const char* path, bool* created);
    // Bytes transferred (0 at the end of a file), or -1.
    long (*read)(int fd, void* buffer, std::size_t size);
    long (*write)(int fd, const void* buffer, std::size_t size);
    // Writes to the console: descriptor 1 (standard output) or 2 (standard
    // error); bytes written, or -1. Apart from `write`, so that a test can
    // capture or silence the console without touching the files.
    long (*writeConsole)(int fd, const void* buffer, std::size_t size);
    // The new position, or -1.
    long long (*seek)(int fd, long long offset, SeekFrom from);
    int (*close)(int fd);  // 0 or -1
    // 0 or -1 for each of the following.
    int (*identifyOpen)(int fd, FileIdentity* identity);
    int (*identifyPath)(const char* path, FileIdentity* identity);
    int (*truncate)(int fd);  // to no bytes; an empty file is left as it is
    int (*dosTime)(int fd, std::uint16_t* packed);
    int (*remove)(const char* path);
    // Gives `from` the name `to` in one step, replacing what `to` named.
    int (*rename)(const char* from, const char* to);
    // The owner and group, and the permission bits, of an open file.
    int (*setOwner)(int fd, std::uint32_t owner, std::uint32_t group);
    int (*setPermissions)(int fd, std::uint32_t permissions);
    // What a symbolic link points at, as it is written in the link: 1 and
    // `*target` when `path` is a link, 0 when it is none (or nothing is
    // there), -1 when it cannot be told.
    int (*readLink)(const char* path, std::string* target);
    int (*pathExists)(const char* path);  // 1 when something exists there
    int (*listDirectory)(const char* path, std::vector<std::string>* names);
    // Process and console services.
    const char* (*environment)(const char* name);  // nullptr when undefined
    unsigned long (*processId)();
    int (*isTerminal)(int fd);
    std::uint64_t (*monotonicMillis)();
    // Reads at an offset without moving the position: bytes read, or -1.
    long (*readAt)(int fd, void* buffer, std::size_t size, long long offset);
    // Locks the whole of a file opened for writing, waiting while another
    // run holds a lock on it. The lock is the open file's: closing another
    // descriptor of the same file keeps it, closing this one releases it.
    LockResult (*lockForWriting)(int fd);
    // Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so
    // that no file opened later takes a console's place. 0 or -1.
    int (*openStandardDescriptors)();
    // Ignores SIGPIPE (a console nobody reads is written in vain, not fatal)
    // and makes SIGINT, SIGTERM and SIGHUP remove the file named by
    // `removeOnSignal` and then end the process by that signal, as though it
    // had not been caught (a shell sees 128 + its number). One of those three
    // that is ignored when the process starts stays ignored. 0 or -1.
    int (*catchSignals)();
    // Names the file that a stopping signal removes; nullptr names none. A
    // name of more than 4095 bytes is not kept, so none is named.
    void (*removeOnSignal)(const char* path);
    // The same for a second file: the new output that a run would rename
    // over its output at its end.
    void (*removeOutputOnSignal)(const char* path);
    // Holds back SIGINT, SIGTERM and SIGHUP (true) until released (false),
    // so that a file and its naming by `removeOnSignal` come into being
    // together. Cannot fail: the signals are the system's own.
    void (*holdSignals)(bool hold);
};

// The table in force; starts as the real system calls.
Ops& ops();

// The table of real system calls, for a test that replaces entries and wants
// to restore them or delegate to them.
const Ops& systemOps();

// A character-set conversion of iconv(3), opened once and kept.
struct TextConverter;

// Opens the conversion from one character set to another, for example from
// "CP932" to "UTF-8"; nullptr when the system has none.
TextConverter* openTextConverter(const char* from, const char* to);
void closeTextConverter(TextConverter* converter);

// A conversion held by a record that closes it when it goes.
struct TextConverterCloser {
    void operator()(TextConverter* converter) const { closeTextConverter(converter); }
};
using TextConverterHandle = std::unique_ptr<TextConverter, TextConverterCloser>;

// Converts bytes from `*in` (`*left` of them) into `out`, at most `room`
// bytes, moving `*in` and `*left` past what was used, and returns the count
// written. A byte that does not convert becomes '?'. Allocates nothing.
std::size_t convertText(TextConverter* converter, const char** in, std::size_t* left, char* out,
                        std::size_t room);

// Converts all of `in` through `converter` into `out`; false when some byte
// does not convert (`out` then holds what did). An ASCII text is taken as it
// is. The converter is left ready for the next text.
bool convertExactly(TextConverter* converter, std::string_view in, std::string* out);

// The system's error number of the last open of the table's `open` that
// failed, or 0 when the last open succeeded.
int lastOpenError();

// True when an open failed with an error number that says the directory
// may not be written (no permission, or a file system mounted read-only).
bool refusedByDirectory(int error);

// True when an open failed because nothing has the name.
bool namesNothing(int error);

// The system's reason for an error number, in the language of the
// environment's locale, copied into `buffer` (NUL-terminated, cut to fit).
void describeError(int error, char* buffer, std::size_t size);

// True when the locale of the environment uses UTF-8 for its characters;
// for a locale that is named but not installed, when its name ends in
// ".UTF-8" or ".utf8" (any case, a "@modifier" after it allowed).
bool localeIsUtf8();

// The current directory, with no symbolic link in it; false when it cannot
// be told (it was removed, say).
bool currentDirectory(std::string* path);

// The absolute path of what `path` names, every symbolic link, "." and ".."
// resolved; false when it does not exist.
bool physicalPath(const char* path, std::string* resolved);

// The time of day of the system's clock, the clock that file times are
// taken from, in nanoseconds since 1970.
std::int64_t wallClockNanos();

}  // namespace qev::platform

#endif
