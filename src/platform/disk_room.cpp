// Room on the disk (disk_room.h).
#include "platform/disk_room.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <linux/btrfs.h>
#include <linux/btrfs_tree.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include "platform/file_calls.h"

namespace {

constexpr unsigned long long kCopyOnWriteMargin = 512ull << 10;
constexpr uint32_t kBtrfs = 0x9123683e, kZfs = 0x2fc12fc1, kBcachefs = 0xca451a4e;

// The kind of the file system of `fd` (statfs), or 0 where it cannot be told.
uint32_t file_system(int fd) {
    struct statfs st {};
    return sys().fstatfs(fd, &st, {}) == 0 ? uint32_t(st.f_type) : 0;
}

// The room a btrfs whose data and metadata share their block groups keeps
// for itself (its global reserve), which statvfs counts as free though no
// file may take it; 0 on any other file system.
unsigned long long reserved_room(int fd) {
    btrfs_ioctl_space_args head{};
    if (file_system(fd) != kBtrfs) return 0;
    if (sys().ioctl(fd, BTRFS_IOC_SPACE_INFO, &head, {}) != 0 || head.total_spaces == 0) return 0;
    const size_t n = size_t(head.total_spaces);
    std::vector<uint64_t> raw((sizeof head + n * sizeof(btrfs_ioctl_space_info)) / 8 + 1);
    auto* args = reinterpret_cast<btrfs_ioctl_space_args*>(raw.data());
    args->space_slots = n;
    if (sys().ioctl(fd, BTRFS_IOC_SPACE_INFO, args, {}) != 0) return 0;
    constexpr uint64_t kMixed = BTRFS_BLOCK_GROUP_DATA | BTRFS_BLOCK_GROUP_METADATA;
    bool mixed = false;
    unsigned long long reserve = 0;
    for (size_t i = 0; i < std::min<size_t>(n, size_t(args->total_spaces)); ++i) {
        const btrfs_ioctl_space_info& info = args->spaces[i];
        if ((info.flags & kMixed) == kMixed) mixed = true;
        if (info.flags & BTRFS_SPACE_INFO_GLOBAL_RSV) reserve = info.total_bytes;
    }
    return mixed ? reserve : 0;
}

} // namespace

bool copies_on_write(int fd) {
    const uint32_t type = file_system(fd);
    return type == 0 || type == kBtrfs || type == kZfs || type == kBcachefs;
}

int room_for(int fd, size_t bytes, bool copy_on_write, const std::string& about) {
    if (bytes == 0) return 0;
    struct statvfs st {};
    if (sys().fstatvfs(fd, &st, about) != 0) return errno == ENOSYS || errno == ENOTSUP ? 0 : errno;
    if (st.f_blocks == 0 || st.f_frsize == 0) return 0;
    const unsigned long long free = (unsigned long long)st.f_bavail * st.f_frsize;
    const unsigned long long reserve = reserved_room(fd);
    const unsigned long long room = free > reserve ? free - reserve : 0;
    const unsigned long long need = bytes + (copy_on_write ? bytes / 8 + kCopyOnWriteMargin : 0);
    return room >= need ? 0 : ENOSPC;
}
