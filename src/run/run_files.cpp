#include "run/run_files.h"

#include <string>

#include "output/output_modes.h"
#include "scan/decimal.h"
#include "scan/utf8.h"
#include "system/console.h"
#include "system/messages.h"
#include "system/platform.h"

namespace qev {
namespace {

// The seven digits that end the names of a run's own files: the last seven
// of its process number.
std::string runDigits() {
    std::string digits;
    appendNumber(digits, static_cast<std::uint32_t>(platform::ops().processId() % 10000000u), 7);
    return digits;
}

// The folder a work file goes to where the current directory refuses it:
// $TMPDIR, or /tmp when that is unset or empty; with its closing "/".
std::string temporaryFolder() {
    const char* folder = platform::ops().environment("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (path.back() != '/') path.push_back('/');
    return path;
}

// True when the run's entries go into a work file: a binary index is built
// from one, and -D keeps them there.
bool needsWorkFile(const RunState& state) {
    return state.mode.workDump != 0 || outputModeOf(state.mode.modeFlags).build != nullptr;
}

// Removes an output file that this run created a moment ago and then could
// not use, so that a failed run leaves no empty file behind. Only while the
// name still holds that file and it is still empty: anything else is no
// longer the run's own.
void removeCreatedOutput(const char* name, const platform::FileIdentity& made) {
    platform::FileIdentity now;
    if (platform::ops().identifyPath(name, &now) == 0 && now.device == made.device && now.inode == made.inode &&
        now.size == 0)
        platform::ops().remove(name);
}

// A text list is read as UTF-8 with -U; without it, one whose first bytes
// (those read to detect its form) look like UTF-8 gets a warning that names
// the option. A binary list is read as it is either way.
void takeTextCharacterSet(RunState& state, const unsigned char* firstBytes, std::size_t size) {
    if (state.reader.binary) return;
    state.reader.lines.utf8 = state.mode.utf8 != 0;
    if (!state.reader.lines.utf8 && looksLikeUtf8(firstBytes, size)) printUtf8Warning(state.mode.inputName.c_str());
}

ExitCode refuseOutput(const char* name) {
    printOpenFailure(text::kOutputFile, name);
    return kOpenFailed;
}

// The folder part of a path with its closing "/"; empty in the current directory.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool namesSystemFolder(const std::string& path) {
    return path == "/dev" || path == "/proc" || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// True when a name lies in /dev or /proc, as it is written or once the links
// of its folder are followed: there it names a device or one of the caller's
// descriptors, which a rename would not reach.
bool inSystemFolder(const std::string& path) {
    if (namesSystemFolder(path)) return true;
    const std::string folder = folderOf(path);
    std::string physical;
    return platform::physicalPath(folder.empty() ? "." : folder.c_str(), &physical) && namesSystemFolder(physical);
}

// Where the symbolic links of the output's name lead: the name of the file
// they end at (for a dangling link, the name it points at). `inPlace` when a
// name on the way lies in /dev or /proc, or when the links cannot be
// followed to an end (a loop: the open then says why).
struct LinkEnd {
    std::string name;
    bool inPlace = false;
};

constexpr int kMostLinksFollowed = 40;

LinkEnd followLinks(const char* given) {
    LinkEnd end{.name = given};
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        if (inSystemFolder(end.name)) break;
        std::string target;
        const int link = platform::ops().readLink(end.name.c_str(), &target);
        if (link == 0) return end;
        if (link < 0 || target.empty()) break;
        end.name = target.front() == '/' ? target : folderOf(end.name) + target;
    }
    end.inPlace = true;
    return end;
}

// Checks the output opened on `fd`: -1 (closed, and removed when the open
// made it) when it cannot be told or is the input file under any name.
int checkOutput(int fd, bool created, const char* name, const platform::FileIdentity& input,
                platform::FileIdentity* output) {
    const bool known = platform::ops().identifyOpen(fd, output) == 0;
    if (known && (output->device != input.device || output->inode != input.inode)) return fd;
    if (known && created) removeCreatedOutput(name, *output);
    platform::ops().close(fd);
    return -1;
}

enum class NewOutput { Made, InPlace, Refused };

// Makes the new file that will replace the output, named for a stopping
// signal to remove; it takes the owner, group and permission bits of an
// existing output. InPlace where the folder takes no new file or the new one
// cannot take those; Refused for any other failure.
NewOutput makeNewOutput(RunState& state, const std::string& finalName, const platform::FileIdentity* existing) {
    const std::string newName = folderOf(finalName) + ".QEV#" + runDigits();
    platform::ops().holdSignals(true);
    const int fd = platform::ops().open(newName.c_str(), platform::OpenMode::CreateNew);
    if (fd >= 0) platform::ops().removeOutputOnSignal(newName.c_str());
    platform::ops().holdSignals(false);
    if (fd < 0) return platform::refusedByDirectory(platform::lastOpenError()) ? NewOutput::InPlace : NewOutput::Refused;
    state.replacement = {.newName = newName, .finalName = finalName};
    attachOutput(state.writer.output, fd);
    if (existing != nullptr && (platform::ops().setOwner(fd, existing->owner, existing->group) != 0 ||
                                platform::ops().setPermissions(fd, existing->permissions) != 0)) {
        discardNewOutput(state);
        return NewOutput::InPlace;
    }
    return NewOutput::Made;
}

// An output written in place: locked (a regular file only), the work file
// made, and only then emptied (a regular file only).
ExitCode useInPlace(RunState& state, int fd, bool created, const platform::FileIdentity& output) {
    const char* name = state.mode.outputName.c_str();
    // Only a regular file is locked: a device or a pipe is not truncated
    // either, and a lock on one would make every run that writes there wait
    // for whoever holds it. A file system without locks is written unlocked.
    if (output.regular && platform::ops().lockForWriting(fd) == platform::LockResult::Failed) {
        if (created) removeCreatedOutput(name, output);
        platform::ops().close(fd);
        return refuseOutput(name);
    }
    attachOutput(state.writer.output, fd);
    if (needsWorkFile(state)) {
        ExitCode code = createWorkFile(state);
        if (code != kSuccess) {
            if (created) removeCreatedOutput(name, output);
            return code;
        }
    }
    if (output.regular && platform::ops().truncate(fd) != 0) {
        // The work file made a moment ago is empty and ours: it goes, as
        // though the output had failed before it was made.
        if (state.writer.workFile.fd >= 0) {
            platform::ops().removeOnSignal(nullptr);
            closeOutput(state.writer.workFile);
            platform::ops().remove(state.writer.workFileName.c_str());
        }
        if (created) removeCreatedOutput(name, output);
        return refuseOutput(name);
    }
    return kSuccess;
}

// An output written in place, opened as it always was: made when missing,
// never truncated here.
ExitCode openInPlace(RunState& state, const platform::FileIdentity& input) {
    const char* name = state.mode.outputName.c_str();
    bool created = false;
    platform::FileIdentity output;
    int fd = platform::ops().openOutput(name, &created);
    if (fd < 0 || (fd = checkOutput(fd, created, name, input, &output)) < 0) return refuseOutput(name);
    return useInPlace(state, fd, created, output);
}

}  // namespace

ExitCode detectInputForm(RunState& state) {
    RunMode& mode = state.mode;
    ListReader& reader = state.reader;
    const auto kind = static_cast<ListKind>(mode.inputKind);
    ExitCode code = startListReader(reader, kind);
    if (code != kSuccess) return code;
    mode.modeFlags = modeFlagsOf(mode, reader.binary);
    printSummary(*outputMode(kind == IndexList, reader.binary).kindName, mode.inputName.c_str(),
                 *outputModeOf(mode.modeFlags).kindName, mode.outputName.c_str());
    takeTextCharacterSet(state, reader.head, reader.headSize);
    return kSuccess;
}

ExitCode openOutputFile(RunState& state) {
    const char* name = state.mode.outputName.c_str();
    platform::FileIdentity byName;
    platform::FileIdentity input;
    if (platform::ops().identifyPath(state.mode.inputName.c_str(), &byName) != 0) return kSeekError;
    if (platform::ops().identifyOpen(state.reader.input.fd, &input) != 0) return kSeekError;
    const LinkEnd end = followLinks(name);
    if (end.inPlace) return openInPlace(state, input);
    // An output that may be replaced is opened as it is, never made here, so
    // that one that may not be written is refused and one that is the input
    // is told.
    int fd = platform::ops().open(name, platform::OpenMode::WriteExisting);
    const bool missing = fd < 0 && platform::namesNothing(platform::lastOpenError());
    platform::FileIdentity output;
    if (fd < 0 && !missing) return refuseOutput(name);
    if (fd >= 0 && (fd = checkOutput(fd, false, name, input, &output)) < 0) return refuseOutput(name);
    if (fd >= 0 && (!output.regular || output.links != 1)) return useInPlace(state, fd, false, output);
    const NewOutput made = makeNewOutput(state, end.name, missing ? nullptr : &output);
    // A folder that takes no new file: a missing output is made as a run
    // writing in place makes it, or refused as it always was.
    if (made == NewOutput::InPlace) return missing ? openInPlace(state, input) : useInPlace(state, fd, false, output);
    if (fd >= 0) platform::ops().close(fd);
    if (made == NewOutput::Refused) return refuseOutput(name);
    ExitCode code = needsWorkFile(state) ? createWorkFile(state) : ExitCode{kSuccess};
    if (code != kSuccess) discardNewOutput(state);
    return code;
}

ExitCode createWorkFile(RunState& state) {
    const std::string name = "QEV#" + runDigits();
    std::string& path = state.writer.workFileName;
    path = name;
    // Created new, so that a file, link or FIFO that already has the name
    // (another run's dump, the input itself) is never written or removed.
    // A stopping signal removes it from the moment it exists.
    platform::ops().holdSignals(true);
    int fd = platform::ops().open(path.c_str(), platform::OpenMode::CreateNew);
    if (fd < 0 && !state.mode.workDump && platform::refusedByDirectory(platform::lastOpenError())) {
        // Without -D nobody sees the work file, so a current directory that
        // may not be written (read-only media, a tree of another user) need
        // not stop the run: it goes to the temporary folder instead.
        path = temporaryFolder() + name;
        fd = platform::ops().open(path.c_str(), platform::OpenMode::CreateNew);
    }
    if (fd >= 0 && !state.mode.workDump) platform::ops().removeOnSignal(path.c_str());
    platform::ops().holdSignals(false);
    if (fd < 0) {
        printOpenFailure(text::kTemporaryFile, path.c_str());
        return kOpenFailed;
    }
    attachOutput(state.writer.workFile, fd);
    return kSuccess;
}

void discardNewOutput(RunState& state) {
    OutputReplacement& replacement = state.replacement;
    if (replacement.newName.empty()) return;
    OutputFile& output = state.writer.output;
    if (output.fd >= 0) {
        discardOutput(output);
        closeOutput(output);
    }
    platform::ops().holdSignals(true);
    platform::ops().removeOutputOnSignal(nullptr);
    platform::ops().remove(replacement.newName.c_str());
    platform::ops().holdSignals(false);
    replacement = {};
}

}  // namespace qev
