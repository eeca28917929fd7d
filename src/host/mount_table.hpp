// Which mounts of a mount table a person can pick as a drive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace diskorra::fs {

// The mount points of table (the text of /proc/self/mounts: "device dir type
// options ..." per line, with octal escapes such as "\040" in names) that hold
// real file systems: "/" first, then the others sorted, each once. Mounts of the
// kernel's own interfaces (proc, sysfs, cgroup, devpts ...) are left out, and so
// is everything mounted beneath one of them.
std::vector<std::string> mountPointsInTable(std::string_view table);

} // namespace diskorra::fs
