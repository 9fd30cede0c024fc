/*
 * Makes a uniquely named folder on construction and deletes it on destruction; a failure is kept
 * as text instead of thrown.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

ScratchFolder::ScratchFolder(const std::string& name)
{
    std::string pattern = "/tmp/nfgen-" + name + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (mkdtemp(folder.data()) == nullptr) {
        error_ = "no scratch folder " + pattern + ": " + std::strerror(errno);
        return;
    }
    path_ = folder.data();
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty()) {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}
