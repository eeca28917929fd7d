/*
 * Builds a new node tree per call around one large byte string that is made on first use.
 */
#include "support/mount_fixture.hpp"

namespace diskorra::test {
const std::string& mountLargeData() {
    // 3,146,505 bytes, an odd count, so reads in even-sized blocks end on a short one.
    static const std::string data = patternBytes(3 * 1024 * 1024 + 777, 1);
    return data;
}

std::vector<Node> mountTree() {
    return {
        fileNode("default.xbe", patternBytes(5000, 2)),
        dirNode("Media", {fileNode("readme.txt", "hello"), dirNode("empty", {}), fileNode("large.bin", mountLargeData())}),
        fileNode("zero.dat", ""),
        fileNode("caf\xE9.txt", "accent"),
    };
}

} // namespace diskorra::test
