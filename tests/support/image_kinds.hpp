// One made image written as each kind the reading verbs must accept: a plain
// file, a CCI container, a CSO container and a split set.
#pragma once

#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <string>
#include <vector>

namespace diskorra::test {

struct ImageKind {
    const char* name;
    // Writes the image into dir and returns the path a user would name.
    std::string (*write)(const MadeImage& made, const std::string& dir);
};

inline const std::vector<ImageKind>& imageKinds() {
    static const std::vector<ImageKind> kinds = {
        {"plain", [](const MadeImage& made, const std::string& dir) {
             made.writeTo(dir + "/game.iso");
             return dir + "/game.iso";
         }},
        {"cci", [](const MadeImage& made, const std::string& dir) {
             writeFile(dir + "/game.cci", makeCci(made.bytes));
             return dir + "/game.cci";
         }},
        {"cso", [](const MadeImage& made, const std::string& dir) {
             writeFile(dir + "/game.cso", makeCso(made.bytes));
             return dir + "/game.cso";
         }},
        {"split", [](const MadeImage& made, const std::string& dir) {
             // Parts that end inside tables and file data.
             return writeParts(dir, "game", "iso", splitBytes(made.bytes, 3 * 2048 * 37 + 2048)).front();
         }},
    };
    return kinds;
}

} // namespace diskorra::test
