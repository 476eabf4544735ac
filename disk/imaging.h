#pragma once
// Formatting a disk in the Zov format, making an image file of a disk and writing an image file
// onto a disk.
#include <string>
#include <vector>

#include "disk/layout.h"
#include "disk/progress.h"
#include "disk/sector_device.h"

namespace zov {

// ---- Formatting -----------------------------------------------------------------------------

// Zov boot sector: 0xE5 everywhere, "ZOV" and five spaces at bytes 3..10, the media byte at 21.
void make_boot_sector(unsigned char out[512], int floppy_typ);

enum class FormatStatus {
    Ok,
    BadType,           // floppy_typ not 1 or 2: nothing written
    BootSectorFailed,  // sector 0 could not be written (or the image file could not be opened)
    SectorFailed,      // `sector` could not be written; the sectors before it are written
    Aborted,           // progress returned false; sectors up to `sector` - 1 are written
    FlushFailed,       // every write returned, but the medium did not confirm them
};

struct FormatResult {
    FormatStatus status = FormatStatus::Ok;
    int sector = -1;    // failed sector, or the sector at which the run was aborted
    std::string error;  // short German reason where the system gave one
};

// Writes the boot sector, then sectors 1..N-1 (N = 1440 or 2880) filled with 0xE5, calling
// progress(L, N) before sector L; flushes the device before Ok (also after an abort).
FormatResult format_disk(SectorDevice& dev, int floppy_typ, const Progress& progress = {});

// Formats the image file at `path`: creates it when missing, takes an exclusive lock, empties it
// through the locked handle and writes the disk's sectors, so it ends 737280 or 1474560 bytes
// long. A block device at `path` is formatted in place (no truncation). The process-wide sector
// access handle is closed first when it holds the same file.
FormatResult format_image_file(const std::string& path, int floppy_typ, const Progress& progress = {});

// ---- Images ---------------------------------------------------------------------------------

// Sectors that could not be read are written into the image as this pattern, repeated 32 times
// (512 bytes): visible in any hex or text view, and neither a boot sector nor a used index entry.
constexpr char UNREADABLE_PATTERN[] = "DEFEKTER SEKTOR ";  // 16 bytes
void make_unreadable_marker(unsigned char out[512]);

constexpr int IMAGE_PROGRESS_MAX = MAX_TOTAL_SECTORS;

enum class ImageStatus {
    Ok,                  // for make_image: see `unreadable` for sectors written as markers
    Aborted,             // make_image: target untouched; write_image: sectors before `sector` written
    WrongSize,           // source image not 737280 or 1474560 bytes (`size`, -1 when missing)
    SourceUnreadable,    // not one sector of the source could be read
    CannotCreateTarget,  // temp file beside the target could not be made (`error`)
    TargetWriteFailed,   // writing, syncing or renaming the image file failed (`error`)
    SectorWriteFailed,   // write_image: sector `sector` could not be written; the run stopped
    FlushFailed,         // write_image: the medium did not confirm the written data
};

struct ImageResult {
    ImageStatus status = ImageStatus::Ok;
    int sectors = 0;              // sectors in the image made, or sectors written to the disk
    std::vector<int> unreadable;  // make_image: linear sectors written as markers
    int sector = -1;              // failed or aborted sector
    long long size = -1;          // WrongSize: the image's size in bytes
    std::string error;            // short German reason for file errors
};

bool is_standard_image_size(long long size);  // 737280 or 1474560

// Copies a disk into the image file `target`. The disk's size comes from its boot sector when
// it is a Zov disk (1440 or 2880 sectors); otherwise a failed read at sector 1440 or 2880 ends
// it. Any other unreadable sector is written as the marker and listed. progress(L + 1, 2880)
// after sector L is read. The image is written to a temporary file beside the target, synced and
// renamed over it, so an existing target stays untouched on any failure or abort, and the image
// being read can be its own target (the sector access handle is then closed after the rename).
// A target that another program holds for its sector access is refused (TargetWriteFailed).
ImageResult make_image(SectorDevice& src, const std::string& target, const Progress& progress = {});

// make_image from a drive or image path: a regular file must have a standard image size
// (WrongSize otherwise, target untouched); block devices are read as they are.
ImageResult make_image_from_path(const std::string& source_path, const std::string& target,
                                 const Progress& progress = {});

// Copies an image file onto a disk sector by sector in linear order: refuses a non-standard
// size (WrongSize), calls progress(L + 1, N) before sector L, stops at the first sector that
// cannot be written, flushes the device at the end (also after an abort or failure).
ImageResult write_image(const std::string& image_path, SectorDevice& dst, const Progress& progress = {});
ImageResult write_image_bytes(const std::vector<unsigned char>& image, SectorDevice& dst,
                              const Progress& progress = {});

}  // namespace zov
