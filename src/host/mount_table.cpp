// Reading a mount table into the list of drives.
#include "host/mount_table.hpp"

#include <algorithm>
#include <array>
#include <sstream>

namespace diskorra::fs {

namespace {

// File systems through which the kernel shows or takes its own state; no one keeps files there.
constexpr std::array<std::string_view, 20> kKernelFileSystems{
    "proc",    "sysfs",      "cgroup",     "cgroup2", "devpts",     "mqueue",   "debugfs",
    "tracefs", "securityfs", "pstore",     "bpf",     "configfs",   "fusectl",  "binfmt_misc",
    "efivarfs", "hugetlbfs", "rpc_pipefs", "nsfs",    "selinuxfs", "devtmpfs"};

bool isKernelFileSystem(std::string_view type) {
    return std::find(kKernelFileSystems.begin(), kKernelFileSystems.end(), type) != kKernelFileSystems.end();
}

// The table writes space, tab, newline and backslash in names as "\" and three octal digits.
std::string unescape(const std::string& field) {
    std::string name;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                       [](char c) { return c >= '0' && c <= '7'; });
        if (octal) {
            name += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            name += field[i];
        }
    }
    return name;
}

bool beneath(const std::string& path, const std::string& dir) {
    return dir != "/" && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

} // namespace

std::vector<std::string> mountPointsInTable(std::string_view table) {
    std::vector<std::string> real, kernel;
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, dir, type;
        if (!(fields >> device >> dir >> type)) continue;
        (isKernelFileSystem(type) ? kernel : real).push_back(unescape(dir));
    }
    std::vector<std::string> points{"/"};
    for (const std::string& dir : real) {
        const bool hidden =
            std::any_of(kernel.begin(), kernel.end(), [&](const std::string& k) { return dir == k || beneath(dir, k); });
        if (!hidden && std::find(points.begin(), points.end(), dir) == points.end()) points.push_back(dir);
    }
    std::sort(points.begin() + 1, points.end());
    return points;
}

} // namespace diskorra::fs
