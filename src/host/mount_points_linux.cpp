// The drives a person can pick on Linux: the mount points of /proc/self/mounts.
#include "host/fs.hpp"
#include "host/mount_table.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace diskorra::fs {

std::vector<std::string> mountPoints() {
    std::ifstream file("/proc/self/mounts");
    const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> points = mountPointsInTable(table);
    // A mount point the user cannot reach (hidden under another mount, no permission) is no drive.
    points.erase(std::remove_if(points.begin() + 1, points.end(), [](const std::string& p) { return !directoryExists(p); }),
                 points.end());
    return points;
}

} // namespace diskorra::fs
