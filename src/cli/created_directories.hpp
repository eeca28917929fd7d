// The directory a verb writes into, created with its missing parents when it
// is not there, and removed again when the run put nothing into it.
#pragma once

#include <string>
#include <vector>

namespace diskorra::cli {

class CreatedDirectories {
public:
    // Makes dir a directory, creating it and any missing parents. Throws
    // CliError "Not a directory: DIR" when something else has its name, and
    // "Cannot create directory DIR: reason" when it cannot be made.
    explicit CreatedDirectories(const std::string& dir);
    // Unless kept, removes the directories it created, deepest first; only
    // ever an empty one, so whatever went into them stays.
    ~CreatedDirectories();
    CreatedDirectories(const CreatedDirectories&) = delete;
    CreatedDirectories& operator=(const CreatedDirectories&) = delete;

    void keep() { kept_ = true; }

private:
    std::vector<std::string> created_; // deepest first
    bool kept_ = false;
};

} // namespace diskorra::cli
