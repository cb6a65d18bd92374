// Files and folders of the host as the tests handle them: whole files read and
// written, the entries of a folder, a folder removed with everything in it.
#ifndef QEV_TESTS_SUPPORT_FILES_H
#define QEV_TESTS_SUPPORT_FILES_H

#include <string>
#include <vector>

namespace qevtest {

// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes a file whole, replacing what was there; a failure to write is a
// failure of the current test.
void writeFile(const std::string& path, const std::string& bytes);

// Names of the entries of a directory, "." and ".." left out, in byte order.
std::vector<std::string> entriesOf(const std::string& directory);

// Removes a file, or a directory and everything below it (making each
// directory writable first); a path that does not exist is left alone.
void removeTree(const std::string& path);

// The folder that scratch directories are made in: $TMPDIR, else /tmp.
std::string temporaryFolder();

}  // namespace qevtest

#endif
