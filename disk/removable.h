#pragma once
// USB floppy drives. A PC without a floppy controller sees a USB floppy drive as a removable
// SCSI disk (/dev/sdX) of 1440 or 2880 sectors when a disk is in it, and of 0 sectors when not.
//
// - scan_floppy_drives() lists the removable block devices under <sys>/block whose size is that
//   of a floppy, and those without a medium whose vendor or model names a floppy drive.
// - Each is named by its stable /dev/disk/by-id link when there is one (it survives re-plugging,
//   while /dev/sdX may change), else by /dev/<name>.
// - no_medium_message() tells a drive without a disk apart from a wrong size.
#include <string>
#include <vector>

namespace zov {

struct RemovableDrive {
    std::string name;     // kernel name, e.g. "sdb"
    std::string path;     // /dev/disk/by-id/... or /dev/sdb
    long long bytes = 0;  // 0 without a medium
    std::string vendor, model;
    int slot0_typ = -1;         // scan_usb_sticks: the Zov disk in slot 0 (0 none, -1 not readable)
    std::string label() const;  // "TEAC USB-FDD (sdb)"
};

std::vector<RemovableDrive> scan_floppy_drives(const std::string& sys_root = "/sys",
                                               const std::string& dev_root = "/dev");

// Raw emulator sticks (disk/stick.h): the removable block devices under <sys>/block that are no
// floppy and whose content looks like such a stick (looks_like_raw_stick), named like the drives.
std::vector<RemovableDrive> scan_raw_sticks(const std::string& sys_root = "/sys",
                                            const std::string& dev_root = "/dev");

// Every removable block device that is no floppy drive and holds at least one slot of a raw
// stick, whatever it holds (a new stick has no Zov disk yet), named like the drives, with the
// disk in its slot 0 as far as it can be read.
std::vector<RemovableDrive> scan_usb_sticks(const std::string& sys_root = "/sys",
                                            const std::string& dev_root = "/dev");

// For a block device without a medium (size 0 or ENOMEDIUM): the German message
// "Keine Diskette im Laufwerk <path>." ; empty for anything else.
std::string no_medium_message(const std::string& path);

}  // namespace zov
