// A folder of the test's own under /tmp, nfgen-NAME-XXXXXX, removed with all it holds when it
// goes: runtime folders, homes, files that a program writes.
#pragma once

#include <string>

class ScratchFolder {
public:
    // Check error(), which says why there is no folder, if there is none.
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // The path of `name` in it.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string error_;
};
