#include "support/container_writer.hpp"

#include "support/temp_dir.hpp"

namespace diskorra::test {

std::vector<std::string> splitBytes(const std::string& image, std::size_t partSize) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < image.size(); at += partSize) parts.push_back(image.substr(at, partSize));
    return parts;
}

std::vector<std::string> writeParts(const std::string& dir, const std::string& name, const std::string& ext,
                                    const std::vector<std::string>& parts) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        paths.push_back(dir + "/" + name + "." + std::to_string(i + 1) + "." + ext);
        writeFile(paths.back(), parts[i]);
    }
    return paths;
}

} // namespace diskorra::test
