/*
 * Redirects the program's system calls through the table of platform::ops() and provides the files
 * and checks that the fuzz targets share. The replacements refuse paths that lead outside the
 * current directory and hand the rest to platform::systemOps(). Descriptors opened that way enter
 * one process-wide set once tracking is on, leave it on close, and must all be gone when the set
 * is checked. The scratch directory is made on first use, entered after the arguments have been
 * made absolute, and removed at exit.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "system/console.h"
#include "system/platform.h"

namespace qev::fuzz {
namespace {

// Reports the full size as written, so a caller that checks for short writes sees a complete one.
long quietWrite(int, const void*, std::size_t size) { return static_cast<long>(size); }

int notTerminal(int) { return 0; }

// True for a path that stays below the current directory.
bool staysInside(const char* path) {
    if (path == nullptr || path[0] == '/') return false;
    const char* p = path;
    // Looks at one component per turn and judges the text alone: "a/../b" is refused although it
    // would end up inside, while "..x" passes because its length is 3.
    for (;;) {
        const char* end = std::strchr(p, '/');
        std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length == 2 && p[0] == '.' && p[1] == '.') return false;
        if (end == nullptr) return true;
        p = end + 1;
    }
}

// The set lives in a function so that it is built on first use, whatever the order of static
// initialisation.
std::set<int>& openDescriptors() {
    static std::set<int> descriptors;
    return descriptors;
}
bool tracking = false;

int confinedOpen(const char* path, platform::OpenMode mode) {
    if (!staysInside(path)) return -1;
    // Calls systemOps() and not ops(), whose entry is this very function once
    // confineToCurrentDirectory() has run; the other wrappers do the same.
    int fd = platform::systemOps().open(path, mode);
    if (fd >= 0 && tracking) openDescriptors().insert(fd);
    return fd;
}

int trackedClose(int fd) {
    // Erasing a number that was never noted does nothing, so descriptors opened before tracking
    // began can be closed here too.
    openDescriptors().erase(fd);
    return platform::systemOps().close(fd);
}

int confinedIdentifyPath(const char* path, platform::FileIdentity* identity) {
    if (!staysInside(path)) return -1;
    return platform::systemOps().identifyPath(path, identity);
}

int confinedRemove(const char* path) {
    if (!staysInside(path)) return -1;
    return platform::systemOps().remove(path);
}

int confinedPathExists(const char* path) {
    // A path outside counts as not there, hence 0 and not the -1 of the other wrappers.
    if (!staysInside(path)) return 0;
    return platform::systemOps().pathExists(path);
}

int confinedList(const char* path, std::vector<std::string>* names) {
    if (!staysInside(path)) return -1;
    return platform::systemOps().listDirectory(path, names);
}

const char* fixedEnvironment(const char* name) { return std::strcmp(name, "QEVDIR") == 0 ? "." : nullptr; }

// Removes a directory and everything below it.
void removeTree(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st;
            // lstat does not follow symbolic links, so a link to a directory is unlinked itself
            // and the tree it points to is left alone.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removeTree(child);
            else ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

void removeScratch() { removeTree(scratchDirectory()); }

// perror prints the reason from errno, so call this straight after the call that failed.
[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

}  // namespace

void quietConsole() {
    platform::Ops& ops = platform::ops();
    ops.writeConsole = quietWrite;
    ops.isTerminal = notTerminal;
}

void confineToCurrentDirectory() {
    platform::Ops& ops = platform::ops();
    ops.open = confinedOpen;
    ops.close = trackedClose;
    ops.identifyPath = confinedIdentifyPath;
    ops.remove = confinedRemove;
    ops.pathExists = confinedPathExists;
    ops.listDirectory = confinedList;
    ops.environment = fixedEnvironment;
}

int memoryFile(const std::uint8_t* data, std::size_t size) {
    int fd = memoryOutput();
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        // A write of 0 bytes counts as failure too; otherwise the loop could turn for ever.
        if (n <= 0) fail("write to memory file");
        done += static_cast<std::size_t>(n);
    }
    // The writes left the position at the end, where a reader would find nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0) fail("seek in memory file");
    return fd;
}

int memoryOutput() {
    int fd = ::memfd_create("qev-fuzz", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create");
    return fd;
}

const std::string& scratchDirectory() {
    // Kept on the heap and never freed, so that it outlives the exit handler
    // that removes the directory.
    static const std::string& directory = *new std::string([] {
        std::string base;
        struct stat st;
        // A variable that is set but empty counts as unset here, and likewise TMPDIR below.
        if (const char* chosen = std::getenv("QEV_FUZZ_SCRATCH"); chosen != nullptr && chosen[0] != '\0')
            base = chosen;
        else if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        else if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] != '\0')
            base = tmp;
        else
            base = "/tmp";
        std::string pattern = base + "/qev-fuzz-XXXXXX";
        // mkdtemp overwrites the six X in place, so pattern holds the real name afterwards. The
        // removal is registered only once the directory exists.
        if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
        std::atexit(removeScratch);
        return pattern;
    }());
    return directory;
}

void enterScratchDirectory(int* argc, char*** argv) {
    std::string cwd;
    {
        // Must be read before the chdir at the end, since relative arguments refer to this
        // directory.
        char* here = ::getcwd(nullptr, 0);
        if (here == nullptr) fail("getcwd");
        cwd = here;
        std::free(here);
    }
    auto absolute = [&cwd](const std::string& path) {
        return path.empty() || path[0] == '/' ? path : cwd + "/" + path;
    };
    // Kept for the whole process: libFuzzer reads its arguments from here.
    static std::vector<std::string>& args = *new std::vector<std::string>;
    static std::vector<char*>& pointers = *new std::vector<char*>;
    bool havePrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        // The program name and the options take the other branch; an argument without a leading
        // dash is taken as a path.
        if (i > 0 && !arg.empty() && arg[0] != '-') {
            arg = absolute(arg);
        } else {
            // Only the part after the equals sign is changed: started in /home/x, "-dict=words"
            // becomes "-dict=/home/x/words".
            for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
                std::size_t length = std::strlen(flag);
                if (arg.compare(0, length, flag) == 0) {
                    arg = flag + absolute(arg.substr(length));
                    // A dictionary does not say where findings go, so it leaves the default prefix
                    // below in force.
                    if (std::strcmp(flag, "-dict=") != 0) havePrefix = true;
                }
            }
        }
        args.push_back(arg);
    }
    // libFuzzer puts the prefix directly before the file name, so the closing slash is needed.
    if (!havePrefix) args.push_back("-artifact_prefix=" + cwd + "/");
    // Pointers are taken only when args is complete, because a later push_back could move the
    // strings.
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    if (::chdir(scratchDirectory().c_str()) != 0) fail("chdir");
}

void writeWholeFile(const std::string& path, const void* data, std::size_t size) {
    // Opened directly and not through the platform table, so this descriptor is never tracked and
    // the path is not confined.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(path.c_str());
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0) fail(path.c_str());
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

int nullDevice() {
    static const int fd = [] {
        int opened = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (opened < 0) fail("/dev/null");
        return opened;
    }();
    return fd;
}

void trackDescriptors() { tracking = true; }

// The set is filled by confinedOpen alone, so the check needs confineToCurrentDirectory() as well
// as trackDescriptors().
void expectAllClosed() {
    if (!openDescriptors().empty()) std::abort();
}

void setUpFileTarget(int* argc, char*** argv) {
    quietConsole();
    enterScratchDirectory(argc, argv);
    confineToCurrentDirectory();
    // Comes last, so that the console starts with the replaced calls and environment in place.
    qev::startConsole();
}

bool takenInPlace(const std::uint8_t* data, std::size_t length) {
    if (length < 2 || data[length - 2] != '\r' || data[length - 1] != '\n') return false;
    // Covers the bytes before the closing CR LF: for "ab" CR LF the length is 4 and i takes 0 and
    // 1.
    for (std::size_t i = 0; i + 2 < length; ++i)
        if (data[i] == '\r' || data[i] == '\n' || data[i] == 0) return false;
    return true;
}

void expectSameEntry(const qev::Entry& inPlace, const qev::Entry& general) {
    // The location texts need only be both empty or both filled; their value is compared through
    // location.
    if (std::strcmp(inPlace.tagFile, general.tagFile) != 0 || std::strcmp(inPlace.keyText, general.keyText) != 0 ||
        (inPlace.locationText[0] == '\0') != (general.locationText[0] == '\0') ||
        inPlace.location != general.location || inPlace.locationKind != general.locationKind)
        std::abort();
}

}  // namespace qev::fuzz
