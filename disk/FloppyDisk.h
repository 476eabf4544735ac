#pragma once
// Sector access to a floppy drive or a disk image file.
//
// All sector operations take a 512-byte buffer, cylinder, sector (counted from 1), head and the
// path of the drive or image; they return 0 on success and 1 on failure. The triple is turned into
// the byte offset ((cylinder * 2 + head) * 18 + sector) * 512 - 512 for both disk sizes.
//
// The file back end keeps one process-wide open handle that belongs to the path it was opened
// with; an access naming another path closes it and opens the new one. Drives and images are
// opened read-only to read (recognising, reading, imaging), so a write-protected disk or a
// read-only image file still reads; read-write only to write (writing, formatting): a write
// through a read-only handle reopens the path read-write. Existing ones only, and always
// exclusively: an exclusive flock on regular files, O_EXCL on block devices. A held lock makes
// the open fail like any other open failure. The errno of the last failed open is kept, so
// that a write refused by a write-protected disk or a read-only image can be told as such.
#include <cstdint>
#include <string>

#include "app/zovtypes.h"

class CFloppyDisk {
  public:
    static int hFloppyDisk;          // open drive or image (file descriptor), -1 when none
    static std::string hFloppyPath;  // the path hFloppyDisk was opened with
    static BOOL hFloppyWrite;        // hFloppyDisk was opened read-write
    static int lastOpenError;        // errno of the last failed open, 0 after a successful one

    static int ReadFloppyDisk(void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                              const char* path);
    static int WriteFloppyDisk(const void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                               const char* path);
    static void ResetDisk(const char* path);

    // The open handle if it belongs to `path` (and is writable when `write`), else closes it and
    // opens `path` (read-write when `write`, read-only otherwise); -1 on failure.
    static int OpenFloppyDisk(const char* path, BOOL write = FALSE);
    // True when a failed open for writing was refused because the medium or file is read-only
    // (a write-protected disk, a read-only image file or file system).
    static BOOL IsWriteProtectedError(int err);
    static void CloseFloppyDisk();
    static BOOL IsFloppyOpen();
    // Pushes everything written through the open handle to the medium (fsync). 0 ok, 1 failure
    // (also when no handle is open).
    static int FlushFloppyDisk();

    static int ReadFloppyDiskNT2K(void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                                  const char* path);
    static int WriteFloppyDiskNT2K(const void* buffer, uint16_t cylinder, uint16_t sector, uint16_t head,
                                   const char* path);
    static void ResetDiskNT2K(const char* path);

  private:
    CFloppyDisk() = delete;
};
