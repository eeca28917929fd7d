// The drives offered by the directory chooser, read from sample mount tables.
#include "host/mount_table.hpp"

#include <gtest/gtest.h>

namespace diskorra::fs {
namespace {

using Points = std::vector<std::string>;

// A table as a container or a desktop system shows it, with the kernel's own mounts among the real ones.
constexpr std::string_view kSystemTable =
    "proc /proc proc rw,relatime 0 0\n"
    "sysfs /sys sysfs rw,relatime 0 0\n"
    "devtmpfs /dev devtmpfs rw,relatime,mode=755 0 0\n"
    "tmpfs /dev/shm tmpfs rw,relatime 0 0\n"
    "devpts /dev/pts devpts rw,relatime,mode=600 0 0\n"
    "/dev/vda / ext4 rw,relatime 0 0\n"
    "mqueue /dev/mqueue mqueue rw,relatime 0 0\n"
    "tmpfs /sys/fs/cgroup tmpfs rw,relatime,mode=755 0 0\n"
    "cgroup /sys/fs/cgroup/cpu cgroup rw,relatime,cpu 0 0\n"
    "cgroup2 /sys/fs/cgroup/unified cgroup2 rw,relatime 0 0\n"
    "securityfs /sys/kernel/security securityfs rw 0 0\n"
    "debugfs /sys/kernel/debug debugfs rw 0 0\n"
    "tracefs /sys/kernel/tracing tracefs rw 0 0\n"
    "pstore /sys/fs/pstore pstore rw 0 0\n"
    "bpf /sys/fs/bpf bpf rw 0 0\n"
    "configfs /sys/kernel/config configfs rw 0 0\n"
    "fusectl /sys/fs/fuse/connections fusectl rw 0 0\n"
    "systemd-1 /proc/sys/fs/binfmt_misc autofs rw 0 0\n"
    "/dev/sdb1 /media/usb vfat rw 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "/dev/sda2 /home ext4 rw 0 0\n";

TEST(MountTable, OffersRealFileSystemsOnly) {
    struct Case {
        const char* what;
        std::string_view table;
        Points drives;
    };
    const Case cases[] = {
        // /dev is devtmpfs, the kernel's view of its devices, and /dev/shm lies beneath it.
        {"a system's table", kSystemTable, {"/", "/home", "/media/usb", "/tmp"}},
        {"empty table", "", {"/"}},
        {"root listed twice, others once", "rootfs / rootfs rw 0 0\n/dev/vda / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n"
                                           "tmpfs /tmp tmpfs rw 0 0\n",
         {"/", "/tmp"}},
        {"escaped names", "/dev/sdc1 /media/my\\040disk vfat rw 0 0\n/dev/sdd1 /mnt/tab\\011and\\134 ext4 rw 0 0\n",
         {"/", "/media/my disk", "/mnt/tab\tand\\"}},
        {"a lone backslash stays", "/dev/sde1 /mnt/a\\b ext4 rw 0 0\n/dev/sdf1 /mnt/c\\04 ext4 rw 0 0\n",
         {"/", "/mnt/a\\b", "/mnt/c\\04"}},
        {"short lines skipped", "garbage\n/dev/sdg1 /mnt/g\n\n/dev/sdh1 /mnt/h ext4 rw 0 0\n", {"/", "/mnt/h"}},
        {"a name that only starts like a kernel mount", "proc /proc proc rw 0 0\n/dev/sdi1 /process ext4 rw 0 0\n",
         {"/", "/process"}},
        {"tabs between fields", "/dev/sdj1\t/mnt/j\text4\trw\t0\t0\n", {"/", "/mnt/j"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mountPointsInTable(c.table), c.drives) << c.what;
}

// Each kind of the kernel's own mounts on its own, where no parent mount hides it.
TEST(MountTable, LeavesOutEachKernelFileSystem) {
    for (const char* type : {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs",
                             "securityfs", "pstore", "bpf", "configfs", "fusectl", "devtmpfs"}) {
        const std::string table = std::string("none /mnt/kernel ") + type + " rw 0 0\n/dev/sdb1 /mnt/kernel/below ext4 rw 0 0\n";
        EXPECT_EQ(mountPointsInTable(table), Points{"/"}) << type;
    }
}

} // namespace
} // namespace diskorra::fs
