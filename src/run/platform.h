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
#ifndef QEV_RUN_PLATFORM_H
#define QEV_RUN_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qev::platform {

enum class OpenMode {
    Read,          // an existing file for reading; a directory is refused
    ReadNoFollow,  // as Read, but a symbolic link at the name is refused
    WriteKeep,     // for writing, created if missing, never truncated
    WriteNew,      // for writing, created or truncated; a symbolic link is refused
    ReadNoWait,    // for reading, never waiting to open (a FIFO, a device); any kind of file
};

enum class SeekFrom { Start, Current, End };

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool regular = false;  // a regular file: no directory, FIFO, device or socket
};

struct Ops {
    // A descriptor (0 or more), or -1.
    int (*open)(const char* path, OpenMode mode);
    // Bytes transferred (0 at the end of a file), or -1.
    long (*read)(int fd, void* buffer, std::size_t size);
    long (*write)(int fd, const void* buffer, std::size_t size);
    // The new position, or -1.
    long long (*seek)(int fd, long long offset, SeekFrom from);
    int (*close)(int fd);  // 0 or -1
    // 0 or -1 for each of the following.
    int (*identifyOpen)(int fd, FileIdentity* identity);
    int (*identifyPath)(const char* path, FileIdentity* identity);
    int (*truncate)(int fd);
    int (*dosTime)(int fd, std::uint16_t* packed);
    int (*remove)(const char* path);
    int (*pathExists)(const char* path);  // 1 when something exists there
    int (*listDirectory)(const char* path, std::vector<std::string>* names);
    // Process and console services.
    const char* (*environment)(const char* name);  // nullptr when undefined
    unsigned long (*processId)();
    int (*isTerminal)(int fd);
    std::uint64_t (*monotonicMillis)();
    // Reads at an offset without moving the position: bytes read, or -1.
    long (*readAt)(int fd, void* buffer, std::size_t size, long long offset);
};

// The table in force; starts as the real system calls.
Ops& ops();

// The table of real system calls, for a test that replaces entries and wants
// to restore them or delegate to them.
const Ops& systemOps();

// Converts between character sets with iconv(3), for example from "UTF-8" to
// "CP932". Bytes that do not convert become '?'. Returns false when the
// conversion itself is unavailable.
bool convertText(const char* from, const char* to, const std::string& in, std::string* out);

// True when the locale of the environment uses UTF-8 for its characters.
bool localeIsUtf8();

}  // namespace qev::platform

#endif
