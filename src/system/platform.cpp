// The real system calls behind the platform table.
#include "system/platform.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/stop_signals.h"

namespace qev::platform {
namespace {

// iconv_open reports a failure as (iconv_t)-1, an integer made a pointer.
bool iconvFailed(iconv_t cd) { return cd == reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

int lastOpenErrno = 0;

int openRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    lastOpenErrno = fd < 0 ? errno : 0;
    return fd;
}

int systemOpen(const char* path, OpenMode mode) {
    int flags = O_RDONLY;
    switch (mode) {
    case OpenMode::Read: flags = O_RDONLY; break;
    case OpenMode::WriteNew: flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case OpenMode::ReadNoWait: flags = O_RDONLY | O_NONBLOCK; break;
    case OpenMode::CreateNew: flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case OpenMode::WriteExisting: flags = O_WRONLY; break;
    }
    int fd = openRetrying(path, flags);
    if (fd < 0) return -1;
    if (mode == OpenMode::Read) {
        // A directory is no list and no TAG file: refuse it as DOS did.
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            errno = lastOpenErrno = EISDIR;
            return -1;
        }
    }
    return fd;
}

int systemOpenOutput(const char* path, bool* created) {
    // Made new, the file is the run's own; otherwise the one that is there is
    // opened. Where neither works (the name is a link to a missing file, or
    // the file went in between), the open that creates or keeps is the last
    // word, and its failure is the one reported; what it makes is not taken
    // for the run's own.
    *created = true;
    int fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) return fd;
    *created = false;
    fd = openRetrying(path, O_WRONLY);
    if (fd >= 0 || lastOpenErrno != ENOENT) return fd;
    return openRetrying(path, O_WRONLY | O_CREAT);
}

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
    int whence = from == SeekFrom::Start ? SEEK_SET : SEEK_END;
    return static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence));
}

int systemClose(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

void fillIdentity(const struct stat& st, FileIdentity* identity) {
    identity->device = static_cast<std::uint64_t>(st.st_dev);
    identity->inode = static_cast<std::uint64_t>(st.st_ino);
    identity->regular = S_ISREG(st.st_mode);
    identity->modifiedNanos = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity->size = static_cast<std::uint64_t>(st.st_size);
    identity->links = static_cast<std::uint64_t>(st.st_nlink);
    identity->owner = static_cast<std::uint32_t>(st.st_uid);
    identity->group = static_cast<std::uint32_t>(st.st_gid);
    identity->permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
}

int systemIdentifyOpen(int fd, FileIdentity* identity) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    fillIdentity(st, identity);
    return 0;
}

int systemIdentifyPath(const char* path, FileIdentity* identity) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    fillIdentity(st, identity);
    return 0;
}

int systemTruncate(int fd) {
    // A file already empty (most often one this run has just made) is left
    // as it is: on some file systems a file emptied and then written is
    // written out to the disk at its close, which for an output of tens of
    // megabytes holds the end of the run for many milliseconds.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return 0;
    return ::ftruncate(fd, 0) == 0 ? 0 : -1;
}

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

int systemRename(const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : -1; }

int systemSetOwner(int fd, std::uint32_t owner, std::uint32_t group) {
    return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : -1;
}

int systemSetPermissions(int fd, std::uint32_t permissions) {
    return ::fchmod(fd, static_cast<mode_t>(permissions)) == 0 ? 0 : -1;
}

int systemReadLink(const char* path, std::string* target) {
    char buffer[4096];
    ssize_t n = ::readlink(path, buffer, sizeof buffer);
    if (n < 0) return errno == EINVAL || errno == ENOENT ? 0 : -1;
    if (static_cast<std::size_t>(n) == sizeof buffer) return -1;
    target->assign(buffer, static_cast<std::size_t>(n));
    return 1;
}

int systemPathExists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? 1 : 0;
}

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

int lockWhole(int fd, int command) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end of the file, however long it grows
    whole.l_pid = 0;
    int result;
    do {
        result = ::fcntl(fd, command, &whole);
    } while (result != 0 && errno == EINTR);
    return result;
}

LockResult systemLockForWriting(int fd) {
    // The lock belongs to the open file, not to the process: closing another
    // descriptor of the same file (a list that names the output as a TAG
    // file) keeps it. A system without such locks refuses the command, and
    // then gets the process's lock, the best it has.
    int result = -1;
#ifdef F_OFD_SETLKW
    result = lockWhole(fd, F_OFD_SETLKW);
    if (result != 0 && errno == EINVAL) result = lockWhole(fd, F_SETLKW);
#else
    result = lockWhole(fd, F_SETLKW);
#endif
    if (result == 0) return LockResult::Locked;
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return LockResult::Unsupported;
    return LockResult::Failed;
}

int systemOpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is taken, and the ones below are open.
        int null = ::open("/dev/null", O_RDWR);
        if (null < 0) return -1;
        if (null != fd) {
            int moved = ::dup2(null, fd);
            ::close(null);
            if (moved != fd) return -1;
        }
    }
    return 0;
}

const Ops kSystemOps = {
    .open = systemOpen,
    .openOutput = systemOpenOutput,
    .read = systemRead,
    .write = systemWrite,
    .writeConsole = systemWrite,
    .seek = systemSeek,
    .close = systemClose,
    .identifyOpen = systemIdentifyOpen,
    .identifyPath = systemIdentifyPath,
    .truncate = systemTruncate,
    .dosTime = systemDosTime,
    .remove = systemRemove,
    .rename = systemRename,
    .setOwner = systemSetOwner,
    .setPermissions = systemSetPermissions,
    .readLink = systemReadLink,
    .pathExists = systemPathExists,
    .listDirectory = systemListDirectory,
    .environment = systemEnvironment,
    .processId = systemProcessId,
    .isTerminal = systemIsTerminal,
    .monotonicMillis = systemMonotonicMillis,
    .readAt = systemReadAt,
    .lockForWriting = systemLockForWriting,
    .openStandardDescriptors = systemOpenStandardDescriptors,
    .catchSignals = systemCatchSignals,
    .removeOnSignal = systemRemoveOnSignal,
    .removeOutputOnSignal = systemRemoveOutputOnSignal,
    .holdSignals = systemHoldSignals,
};

}  // namespace

Ops& ops() {
    static Ops current = kSystemOps;
    return current;
}

const Ops& systemOps() { return kSystemOps; }

TextConverter* openTextConverter(const char* from, const char* to) {
    iconv_t cd = ::iconv_open(to, from);
    if (iconvFailed(cd)) return nullptr;
    return reinterpret_cast<TextConverter*>(cd);
}

void closeTextConverter(TextConverter* converter) {
    if (converter != nullptr) ::iconv_close(reinterpret_cast<iconv_t>(converter));
}

std::size_t convertText(TextConverter* converter, const char** in, std::size_t* left, char* out,
                        std::size_t room) {
    iconv_t cd = reinterpret_cast<iconv_t>(converter);
    char* target = out;
    while (*left > 0 && room > 0) {
        char* source = const_cast<char*>(*in);
        std::size_t result = ::iconv(cd, &source, left, &target, &room);
        *in = source;
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) break;
        // An invalid or incomplete sequence: show one byte as '?' and go on.
        if (room == 0) break;
        *target++ = '?';
        --room;
        ++*in;
        --*left;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return static_cast<std::size_t>(target - out);
}

bool convertExactly(TextConverter* converter, std::string_view in, std::string* out) {
    out->clear();
    bool ascii = true;
    for (char c : in) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        *out = in;
        return true;
    }
    iconv_t cd = reinterpret_cast<iconv_t>(converter);
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char chunk[1024];
    bool ok = true;
    while (left > 0 && ok) {
        char* target = chunk;
        std::size_t room = sizeof chunk;
        std::size_t result = ::iconv(cd, &source, &left, &target, &room);
        out->append(chunk, static_cast<std::size_t>(target - chunk));
        ok = result != static_cast<std::size_t>(-1) || errno == E2BIG;
    }
    if (ok) {
        char* target = chunk;
        std::size_t room = sizeof chunk;
        ok = ::iconv(cd, nullptr, nullptr, &target, &room) != static_cast<std::size_t>(-1);
        out->append(chunk, static_cast<std::size_t>(target - chunk));
    }
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return ok;
}

int lastOpenError() { return lastOpenErrno; }

bool refusedByDirectory(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool namesNothing(int error) { return error == ENOENT; }

void describeError(int error, char* buffer, std::size_t size) {
    if (size == 0) return;
    // The reason is looked up in the environment's language and character
    // set; the program itself keeps the "C" locale.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    char scratch[256];
    const char* reason = ::strerror_r(error, scratch, sizeof scratch);
    std::size_t n = std::strlen(reason);
    if (n >= size) n = size - 1;
    std::memcpy(buffer, reason, n);
    buffer[n] = '\0';
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_CTYPE, "C");
}

bool localeIsUtf8() {
    std::string name;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = ::nl_langinfo(CODESET);
        name = codeset != nullptr ? codeset : "";
        std::setlocale(LC_CTYPE, "C");
    } else {
        // A locale that is named but not installed (common in containers)
        // tells its character set in its name (ja_JP.UTF-8, C.utf8@x): the
        // first of LC_ALL, LC_CTYPE and LANG that is set, as setlocale takes it.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = ops().environment(variable);
            if (value != nullptr && value[0] != '\0' && name.empty()) name = value;
        }
        const std::size_t dot = name.find('.');
        name = dot == std::string::npos ? "" : name.substr(dot + 1, name.find('@', dot) - dot - 1);
    }
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return name == "UTF-8" || name == "UTF8";
}

bool currentDirectory(std::string* path) {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) return false;
    *path = here;
    std::free(here);
    return true;
}

bool physicalPath(const char* path, std::string* resolved) {
    char* real = ::realpath(path, nullptr);
    if (real == nullptr) return false;
    *resolved = real;
    std::free(real);
    return true;
}

std::int64_t wallClockNanos() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace qev::platform
