// One made image written as each kind the reading verbs must accept: one
// file of every kind the records list (plain, CCI, CSO), and a split set.
#pragma once

#include "image/container_kinds.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace diskorra::test {

// The image stored whole as kind, by the test side's own writer of it
// (container_writer.hpp), so that readers are checked against another hand.
inline std::string storedAs(ContainerKind kind, const std::string& image) {
    switch (kind) {
    case ContainerKind::Plain: return image;
    case ContainerKind::Cci: return makeCci(image);
    case ContainerKind::Cso: return makeCso(image);
    }
    throw std::logic_error("the tests have no writer of this kind of image");
}

struct ImageKind {
    const char* name;
    // Writes the image into dir and returns the path a user would name.
    std::function<std::string(const MadeImage& made, const std::string& dir)> write;
};

inline const std::vector<ImageKind>& imageKinds() {
    static const std::vector<ImageKind> kinds = [] {
        std::vector<ImageKind> all;
        for (const ContainerRecord& record : containerKinds()) {
            all.push_back({record.name, [&record](const MadeImage& made, const std::string& dir) {
                               const std::string path = dir + "/game." + record.extension;
                               writeFile(path, storedAs(record.kind, made.bytes));
                               return path;
                           }});
        }
        all.push_back({"split", [](const MadeImage& made, const std::string& dir) {
                           // Parts that end inside tables and file data.
                           return writeParts(dir, "game", "iso", splitBytes(made.bytes, 3 * 2048 * 37 + 2048)).front();
                       }});
        return all;
    }();
    return kinds;
}

} // namespace diskorra::test
