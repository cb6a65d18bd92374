// The real system calls behind the platform table.
#include "run/platform.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qev::platform {
namespace {

// Turns the mode into open(2) flags and tries again while a signal interrupts the call. Every
// descriptor is closed on exec, and a file created here gets mode 0666 less the umask.
int systemOpen(const char* path, OpenMode mode) {
    int flags = O_RDONLY;
    switch (mode) {
    case OpenMode::Read: flags = O_RDONLY; break;
    case OpenMode::ReadNoFollow: flags = O_RDONLY | O_NOFOLLOW; break;
    case OpenMode::WriteKeep: flags = O_WRONLY | O_CREAT; break;
    case OpenMode::WriteNew: flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case OpenMode::ReadNoWait: flags = O_RDONLY | O_NONBLOCK; break;
    }
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // A directory opens for reading without an error, so it can only be told afterwards from the
    // descriptor. ReadNoWait is left out because it accepts any kind of file. If fstat itself
    // fails, the descriptor is still handed on.
    if (mode == OpenMode::Read || mode == OpenMode::ReadNoFollow) {
        // A directory is no list and no TAG file: refuse it as DOS did.
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            // Set after the close, which may change errno itself.
            errno = EISDIR;
            return -1;
        }
    }
    return fd;
}

// Only a call that a signal stopped before any byte arrived is repeated. A short count goes back
// as it is, so a caller that needs a full buffer has to read again.
long systemRead(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long systemWrite(int fd, const void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long long systemSeek(int fd, long long offset, SeekFrom from) {
    int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    return static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence));
}

// On Linux the descriptor is gone even when close reports EINTR, so that counts as success;
// closing again could hit a descriptor opened meanwhile by another thread.
int systemClose(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

void fillIdentity(const struct stat& st, FileIdentity* identity) {
    identity->device = static_cast<std::uint64_t>(st.st_dev);
    identity->inode = static_cast<std::uint64_t>(st.st_ino);
    identity->regular = S_ISREG(st.st_mode);
}

int systemIdentifyOpen(int fd, FileIdentity* identity) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    fillIdentity(st, identity);
    return 0;
}

// Follows symbolic links, so a link and its target give the same device and inode.
int systemIdentifyPath(const char* path, FileIdentity* identity) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    fillIdentity(st, identity);
    return 0;
}

int systemTruncate(int fd) { return ::ftruncate(fd, 0) == 0 ? 0 : -1; }

// A file last written at 13:45:30 local time gives 13 << 11 | 45 << 5 | 15, which is 28079. The
// halved seconds fit the low five bits, so odd seconds are rounded down.
int systemDosTime(int fd, std::uint16_t* packed) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    time_t when = st.st_mtime;
    struct tm local;
    if (::localtime_r(&when, &local) == nullptr) return -1;
    *packed = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return 0;
}

int systemRemove(const char* path) { return ::unlink(path) == 0 ? 0 : -1; }

// Any failure of stat counts as absence, a symbolic link without a target included.
int systemPathExists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? 1 : 0;
}

// The names come in the directory's own order, with "." and ".." among them. When the directory
// cannot be opened, the caller's list is left as it was.
int systemListDirectory(const char* path, std::vector<std::string>* names) {
    DIR* dir = ::opendir(path);
    if (dir == nullptr) return -1;
    names->clear();
    while (struct dirent* item = ::readdir(dir)) names->emplace_back(item->d_name);
    ::closedir(dir);
    return 0;
}

const char* systemEnvironment(const char* name) { return std::getenv(name); }

unsigned long systemProcessId() { return static_cast<unsigned long>(::getpid()); }

int systemIsTerminal(int fd) { return ::isatty(fd); }

std::uint64_t systemMonotonicMillis() {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

long systemReadAt(int fd, void* buffer, std::size_t size, long long offset) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

// Filled by position, so the order must match the fields of Ops. Some entries share a signature,
// such as close, truncate and isTerminal, and swapping those would still compile.
const Ops kSystemOps = {
    systemOpen,         systemRead,         systemWrite,        systemSeek,
    systemClose,        systemIdentifyOpen, systemIdentifyPath, systemTruncate,
    systemDosTime,      systemRemove,       systemPathExists,   systemListDirectory,
    systemEnvironment,  systemProcessId,    systemIsTerminal,   systemMonotonicMillis,
    systemReadAt,
};

}  // namespace

// Hands out a changeable copy, so replacing an entry leaves kSystemOps intact for systemOps().
Ops& ops() {
    static Ops current = kSystemOps;
    return current;
}

const Ops& systemOps() { return kSystemOps; }

// Converts through a small buffer, appending to the result after each call. The two strings must
// be different objects, because the result is cleared before the input is read.
bool convertText(const char* from, const char* to, const std::string& in, std::string* out) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out->clear();
    char chunk[1024];
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* target = chunk;
        std::size_t room = sizeof chunk;
        std::size_t result = ::iconv(cd, &source, &left, &target, &room);
        out->append(chunk, static_cast<std::size_t>(target - chunk));
        if (result == static_cast<std::size_t>(-1)) {
            // The chunk is full, not the input wrong: iconv has already moved the source on, so
            // the loop goes on with an empty chunk.
            if (errno == E2BIG) continue;
            // An invalid or incomplete sequence: show one byte as '?' and go on.
            out->push_back('?');
            ++source;
            --left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A last call without input writes out what a stateful character set needs to return to its
    // initial state.
    char* target = chunk;
    std::size_t room = sizeof chunk;
    ::iconv(cd, nullptr, nullptr, &target, &room);
    out->append(chunk, static_cast<std::size_t>(target - chunk));
    ::iconv_close(cd);
    return true;
}

// Takes up the environment's locale just long enough to read its character set. The name is copied
// before the locale goes back to "C", since that call may overwrite it.
bool localeIsUtf8() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
    const char* codeset = ::nl_langinfo(CODESET);
    std::string name = codeset != nullptr ? codeset : "";
    std::setlocale(LC_CTYPE, "C");
    // Raises ASCII letters only, so that spellings such as "utf-8" and "utf8" match as well.
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return name == "UTF-8" || name == "UTF8";
}

}  // namespace qev::platform
