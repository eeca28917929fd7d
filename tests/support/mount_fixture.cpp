#include "support/mount_fixture.hpp"

namespace diskorra::test {
namespace {

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 509);
    return bytes;
}

} // namespace

const std::string& mountLargeData() {
    static const std::string data = pattern(3 * 1024 * 1024 + 777);
    return data;
}

std::vector<Node> mountTree() {
    return {
        fileNode("default.xbe", pattern(5000)),
        dirNode("Media", {fileNode("readme.txt", "hello"), dirNode("empty", {}), fileNode("large.bin", mountLargeData())}),
        fileNode("zero.dat", ""),
        fileNode("caf\xE9.txt", "accent"),
    };
}

} // namespace diskorra::test
