#pragma once
// USB floppy emulators: a FAT32 stick holding raw disk images that the emulator serves to the
// controller as disks, chosen by a slot number on its display.
//
// - Indexed mode: slot N is the file DSKA<NNNN>.IMG (four digits, 0..999 used here) in the
//   stick's root folder; a slot is named DIR@N on the command line.
// - Native mode: any *.img file in the folder is offered as well; the slot list shows them with
//   slot number -1.
// - Slot images are ordinary disk images (737280 or 1474560 bytes) and are read with the
//   ordinary reader. A missing slot image is made (formatted) only by writing or formatting.
// - A slot image is replaced as a whole: temporary file, flush, rename, flush the folder. On a
//   stick pulled out too early the old image stays whole.
#include <string>
#include <vector>

#include "app/messages.h"
#include "disk/sector_device.h"

namespace zov {

constexpr int MAX_SLOT = 999;

// "DSKA0003.IMG" for slot 3.
std::string slot_file_name(int slot);
// DIR/DSKA000N.IMG
std::string slot_image_path(const std::string& dir, int slot);

// A slot number as the user gives it (after "@" on the command line, the "usbslot" setting):
// decimal digits only, 0..999 (leading zeros allowed). Anything else (a sign, a space, "1e3",
// "0x3", nothing, a number above 999) is refused with a German reason in `err`, so a typing
// error never names another slot or another file.
bool parse_slot_number(const std::string& text, int& slot, std::string* err = nullptr);

// Splits "DIR@N" into the folder and the slot; false when `arg` has no "@N" ending (N as
// parse_slot_number takes it) or DIR is empty.
bool parse_slot_arg(const std::string& arg, std::string& dir, int& slot);

struct SlotProgram {
    std::string name;
    char typ = 1;
    size_t size = 0;
};

struct SlotInfo {
    int slot = -1;          // -1 for an image offered in native mode only
    std::string file;       // file name within the folder
    long long size = -1;    // bytes
    int floppy_typ = 0;     // 0: not a Zov disk
    bool readable = false;  // the image could be opened and has a standard size
    Problem kind;           // what stands there when it is no file (SlotKindFifo, SlotKindLink, ...)
    std::vector<SlotProgram> programs;
};

// Every DSKA????.IMG and *.img (any case) in `dir`, slots in number order first, then the other
// images by name. Each is read with the ordinary reader.
std::vector<SlotInfo> list_slots(const std::string& dir);

// Makes sure the slot image exists before a write: a missing image is created formatted
// (floppy_typ 1 or 2) through a temporary file and a rename. false with a German reason in `err`.
bool ensure_slot_image(const std::string& dir, int slot, int floppy_typ, std::string* err = nullptr);

// A slot image held in memory while a command changes it, then written back as a whole
// (temporary file, flush, rename, flush the folder). A missing image is made formatted with
// `create_typ` (1 or 2) when that is given, else load() fails.
class SlotImage {
  public:
    bool load(const std::string& path, int create_typ, std::string* err = nullptr);
    MemoryDevice& device() { return mem_; }
    bool commit(std::string* err = nullptr);
    bool created() const { return created_; }

  private:
    std::string path_;
    MemoryDevice mem_;
    bool created_ = false;
};

}  // namespace zov
