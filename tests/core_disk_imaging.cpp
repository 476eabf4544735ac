// Formatting, making images and writing images.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "disk/FloppyDisk.h"
#include "disk/imaging.h"
#include "disk/reader.h"
#include "disk/writer.h"

using namespace zov;
using zovtest::formatted_disk;
using zovtest::pattern;
using zovtest::slurp;
using zovtest::spit;

namespace {

// Gives each test its own scratch directory and a closed sector access. CFloppyDisk is used
// through static calls, so an image left open by one test would still be open in the next.
class Imaging : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test writes to paths built
        // from an empty directory name.
        ASSERT_FALSE(dir.path().empty());
        CFloppyDisk::CloseFloppyDisk();
    }
    // Runs before the member dir is destroyed, so no image in it is still held open at that point.
    void TearDown() override { CFloppyDisk::CloseFloppyDisk(); }
    // A Zov disk image with some files whose bytes include 0x0A, 0x0D and everything else.
    std::vector<unsigned char> zov_image(int typ) {
        MemoryDevice d = formatted_disk(typ);
        std::vector<WriteFile> files(3);
        for (int i = 0; i < 3; ++i) {
            // The files are 2048, 4096 and 6144 bytes long, that is one, two and three units, each
            // with a different pattern seed.
            files[i].name = "P" + std::to_string(i);
            files[i].data = pattern(2048 * (i + 1), 40 + i);
        }
        // Line feed and carriage return are the bytes a text-mode copy would change; placed at the
        // front of a file, they make such a change shift the data behind them.
        files[0].data[0] = 0x0A;
        files[0].data[1] = 0x0D;
        // An EXPECT, because ASSERT needs a function returning void.
        EXPECT_EQ(write_disk(d, typ, files).status, WriteStatus::Ok);
        // Reserved tracks and unused sectors hold varied bytes as well.
        const std::vector<unsigned char> junk = pattern(512, 77);
        // Filled in after write_disk, straight in memory, so a copy that skips sectors no file
        // uses would differ from the source.
        std::memcpy(d.sector(30), junk.data(), 512);
        std::memcpy(d.sector(d.sectors() - 1), junk.data(), 512);
        return d.bytes;
    }
    zovtest::ScratchDir dir;
};

// Compares the whole image: filler throughout, except the name in bytes 3 to 10 and the media byte
// at 21. A failed ASSERT leaves just this helper; the calling test goes on.
void expect_formatted(const std::vector<unsigned char>& img, int typ) {
    const Geometry* g = geometry(typ);
    ASSERT_EQ(static_cast<long>(img.size()), g->image_size);
    for (size_t i = 0; i < img.size(); ++i) {
        unsigned char want = EMPTY_BYTE;
        if (i >= 3 && i <= 10) want = static_cast<unsigned char>("ZOV     "[i - 3]);
        if (i == 21) want = g->media;
        ASSERT_EQ(img[i], want) << "byte " << i;
    }
}

// Formats a file that already holds other data, then checks the bytes, the progress calls and that
// the reader sees a valid disk without files.
TEST_F(Imaging, FormatImageFilesOfBothSizes) {
    for (int typ = 1; typ <= 2; ++typ) {
        SCOPED_TRACE(typ);
        const std::string path = dir.file("f" + std::to_string(typ) + ".img");
        // 2000000 bytes exceed the larger image size of 1474560, so a leftover tail would show up
        // in the size check.
        spit(path, pattern(2000000, 5));  // an older, longer file is emptied first
        int calls = 0, last = 0, max = 0;
        const FormatResult r = format_image_file(path, typ, [&](int v, int m) {
            ++calls;
            last = v;
            max = m;
            return true;
        });
        ASSERT_EQ(r.status, FormatStatus::Ok) << r.error;
        const std::vector<unsigned char> img = slurp(path);
        expect_formatted(img, typ);
        EXPECT_EQ(max, geometry(typ)->total_sectors);
        EXPECT_EQ(last, max - 1);
        // The boot sector is written without a progress call, so a 1.44MB disk makes 2879 calls,
        // the last with 2879.
        EXPECT_EQ(calls, max - 1);
        EXPECT_EQ(recognise_boot_sector(img.data()), typ);
        PathDevice dev(path);
        const ReadResult rr = read_disk(dev, typ);
        EXPECT_TRUE(rr.ok);
        EXPECT_TRUE(rr.disk_files.empty());
    }
    // A missing file is created.
    const std::string fresh = dir.file("new.img");
    ASSERT_EQ(format_image_file(fresh, 2).status, FormatStatus::Ok);
    expect_formatted(slurp(fresh), 2);
}

// Formatting needs the image to itself. A handle of this program is closed to get it, a lock held
// elsewhere makes it fail, and the failure must come before the file is emptied.
TEST_F(Imaging, FormatImageHeldByTheSectorAccessOrAnotherProgram) {
    const std::string path = dir.file("held.img");
    spit(path, pattern(737280, 6));
    // Held by this program's own sector access: that handle is given up first.
    ASSERT_GE(CFloppyDisk::OpenFloppyDisk(path.c_str()), 0);
    ASSERT_EQ(format_image_file(path, 1).status, FormatStatus::Ok);
    EXPECT_FALSE(CFloppyDisk::IsFloppyOpen());
    expect_formatted(slurp(path), 1);
    // Held by someone else: refused before anything is emptied.
    spit(path, pattern(737280, 7));
    // flock belongs to the open file description, so this second open conflicts with the one made
    // for formatting even within one process and can play the other program.
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const FormatResult r = format_image_file(path, 1);
    // Failing to get hold of the file is reported under the same status as a boot sector that
    // cannot be written; error carries the reason.
    EXPECT_EQ(r.status, FormatStatus::BootSectorFailed);
    EXPECT_FALSE(r.error.empty());
    close(fd);
    EXPECT_EQ(slurp(path), pattern(737280, 7));
}

// The type, not the size of the medium, sets how much is written: type 1 covers sectors 0 to 1439
// and leaves the filler 0x33 from 1440 on. One flush closes the run.
TEST_F(Imaging, FormatLargeMediumAsSmallDisk) {
    MemoryDevice d(2880, 0x33);
    ASSERT_EQ(format_disk(d, 1).status, FormatStatus::Ok);
    EXPECT_EQ(d.writes, 1440);
    EXPECT_EQ(recognise_boot_sector(d.sector(0)), 1);
    EXPECT_EQ(d.sector(1439)[511], EMPTY_BYTE);
    EXPECT_EQ(d.sector(1440)[0], 0x33);
    EXPECT_EQ(d.sector(2879)[511], 0x33);
    EXPECT_EQ(d.flushes, 1);
}

TEST_F(Imaging, FormatAbortAndFaults) {
    struct Case {
        std::set<int> fail;
        // The progress value at which the callback asks to stop; -1 does not occur, so those cases
        // run until the fault.
        int abort_at;
        FormatStatus status;
        int sector;
        // Counts successful writes: with sector 500 failing, 0 to 499 were written, which makes
        // 500.
        int written;
    };
    const Case cases[] = {
        {{}, 100, FormatStatus::Aborted, 100, 100},
        {{0}, -1, FormatStatus::BootSectorFailed, 0, 0},
        {{500}, -1, FormatStatus::SectorFailed, 500, 500},
    };
    for (const Case& c : cases) {
        MemoryDevice d(2880, 0x33);
        d.fail_write = c.fail;
        // The callback is asked before the sector is written, so stopping at 100 leaves sectors 0
        // to 99 formatted and sector 100 as it was.
        const FormatResult r = format_disk(d, 2, [&](int v, int) { return v != c.abort_at; });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.sector, c.sector);
        EXPECT_EQ(d.writes, c.written);
        if (c.written > 0) {
            EXPECT_EQ(recognise_boot_sector(d.sector(0)), 2);  // the boot sector comes first
            EXPECT_EQ(d.sector(c.written - 1)[0], EMPTY_BYTE);
        }
        // The sector named in the result is the first one still holding its old bytes.
        EXPECT_EQ(d.sector(c.sector)[0], 0x33);
    }
    MemoryDevice d(2880, 0);
    d.fail_flush = true;
    EXPECT_EQ(format_disk(d, 2).status, FormatStatus::FlushFailed);
    // The flush fault is still set, so BadType shows that the type is refused before the device
    // matters.
    EXPECT_EQ(format_disk(d, 0).status, FormatStatus::BadType);
}

// Copies an image file to a new one and expects the same bytes, including the junk in sectors that
// no file uses.
TEST_F(Imaging, ImageOfBothSizesIsByteIdentical) {
    for (int typ = 1; typ <= 2; ++typ) {
        SCOPED_TRACE(typ);
        const std::string src = dir.file("src" + std::to_string(typ) + ".img");
        const std::string dst = dir.file("copy" + std::to_string(typ) + ".img");
        const std::vector<unsigned char> bytes = zov_image(typ);
        spit(src, bytes);
        int max = 0, last = 0;
        const ImageResult r = make_image_from_path(src, dst, [&](int v, int m) {
            last = v;
            max = m;
            return true;
        });
        ASSERT_EQ(r.status, ImageStatus::Ok) << r.error;
        EXPECT_EQ(r.sectors, geometry(typ)->total_sectors);
        EXPECT_TRUE(r.unreadable.empty());
        // The scale is 2880 for both sizes; a 720K copy finishes at 1440 of 2880, so a progress
        // bar must not wait for the maximum.
        EXPECT_EQ(max, 2880);
        EXPECT_EQ(last, geometry(typ)->total_sectors);
        EXPECT_TRUE(slurp(dst) == bytes);
    }
    // No temporary files are left behind.
    EXPECT_EQ(dir.entries().size(), 4u);
}

// Without a Zov boot sector the end of the disk is where a read at 1440 or 2880 fails.
TEST_F(Imaging, ForeignDiskEndsAtFirstFailedSizeBoundary) {
    for (int sectors : {1440, 2880}) {
        MemoryDevice d(sectors, 0);
        const std::vector<unsigned char> bytes = pattern(sectors * 512u, 8);
        d.bytes = bytes;
        // Breaks the name at byte 3, so the disk is not taken for a Zov disk and its length has to
        // be found by reading.
        d.bytes[3] = 'X';
        const std::string dst = dir.file("foreign" + std::to_string(sectors));
        const ImageResult r = make_image(d, dst);
        ASSERT_EQ(r.status, ImageStatus::Ok);
        EXPECT_EQ(r.sectors, sectors);
        EXPECT_TRUE(slurp(dst) == d.bytes);
    }
}

TEST_F(Imaging, UnreadableSectorsBecomeMarkers) {
    MemoryDevice d = formatted_disk(2);
    d.bytes = zov_image(2);
    // Sector 0 stays readable, so the disk is known to have 2880 sectors. That makes the failure
    // at 2879 a damaged sector and not the end of the disk.
    d.fail_read = {1, 100, 2879};
    const std::string dst = dir.file("damaged.img");
    const ImageResult r = make_image(d, dst);
    // Damaged sectors do not make the copy fail; a caller has to look at unreadable to learn of
    // them.
    ASSERT_EQ(r.status, ImageStatus::Ok);
    EXPECT_EQ(r.unreadable, (std::vector<int>{1, 100, 2879}));
    const std::vector<unsigned char> img = slurp(dst);
    ASSERT_EQ(img.size(), 1474560u);
    unsigned char marker[512];
    make_unreadable_marker(marker);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(marker), 16), "DEFEKTER SEKTOR ");
    for (int L = 0; L < 2880; ++L) {
        // Sectors around a damaged one must keep their offsets, so the marker has to fill exactly
        // 512 bytes.
        const unsigned char* want = d.fail_read.count(L) ? marker : d.sector(L);
        ASSERT_EQ(0, std::memcmp(img.data() + L * 512, want, 512)) << L;
    }
    // Nothing readable at all: no image.
    MemoryDevice none(0);
    const ImageResult n = make_image(none, dir.file("none.img"));
    EXPECT_EQ(n.status, ImageStatus::SourceUnreadable);
    // Not even an empty target file may remain.
    EXPECT_EQ(access(dir.file("none.img").c_str(), F_OK), -1);
}

// A target is replaced only by a finished image. A source of the wrong size, a missing source and
// an abort halfway must leave its old bytes in place.
TEST_F(Imaging, ExistingTargetUntouchedOnWrongSizeOrAbort) {
    const std::string target = dir.file("keep.img");
    const std::vector<unsigned char> old = pattern(1000, 9);
    spit(target, old);
    const std::string odd = dir.file("odd.img");
    // One byte more than a 720K image.
    spit(odd, pattern(737281, 1));
    ImageResult r = make_image_from_path(odd, target);
    EXPECT_EQ(r.status, ImageStatus::WrongSize);
    EXPECT_EQ(r.size, 737281);
    r = make_image_from_path(dir.file("missing.img"), target);
    EXPECT_EQ(r.status, ImageStatus::WrongSize);
    // A missing source shares the status WrongSize; the size of -1 tells the two apart.
    EXPECT_EQ(r.size, -1);
    EXPECT_EQ(slurp(target), old);

    MemoryDevice d = formatted_disk(1);
    // Stops at 700, when part of the image has already been copied.
    r = make_image(d, target, [](int v, int) { return v < 700; });
    EXPECT_EQ(r.status, ImageStatus::Aborted);
    EXPECT_EQ(slurp(target), old);
    // The two are keep.img and odd.img.
    EXPECT_EQ(dir.entries().size(), 2u) << "a temporary file was left behind";

    r = make_image(d, dir.file("no/such/dir.img"));
    EXPECT_EQ(r.status, ImageStatus::CannotCreateTarget);
    EXPECT_FALSE(r.error.empty());
}

// The image the sector access is reading can be its own target.
TEST_F(Imaging, SelectedImageAsItsOwnTarget) {
    const std::string path = dir.file("self.img");
    const std::vector<unsigned char> bytes = zov_image(1);
    spit(path, bytes);
    PathDevice dev(path);
    // Source and target are one path: the content must be read completely before the file there is
    // replaced.
    const ImageResult r = make_image(dev, path);
    ASSERT_EQ(r.status, ImageStatus::Ok) << r.error;
    EXPECT_TRUE(slurp(path) == bytes);
    // Later writes through the sector access reach the file now at that path.
    std::vector<unsigned char> sec = pattern(512, 12);
    ASSERT_TRUE(dev.write(1000, sec.data()));
    // slurp reads the file on its own, so the sector has to be flushed before the comparison.
    ASSERT_TRUE(dev.flush());
    EXPECT_EQ(0, std::memcmp(slurp(path).data() + 1000 * 512, sec.data(), 512));
}

TEST_F(Imaging, WriteImageOntoAnotherImage) {
    for (int typ = 1; typ <= 2; ++typ) {
        SCOPED_TRACE(typ);
        const std::string src = dir.file("w_src.img");
        const std::string dst = dir.file("w_dst.img");
        const std::vector<unsigned char> bytes = zov_image(typ);
        spit(src, bytes);
        // The target has the right size but other bytes, so a sector left out would be noticed.
        spit(dst, pattern(bytes.size(), 3));
        PathDevice dev(dst);
        int last = 0;
        const ImageResult r = write_image(src, dev, [&](int v, int) {
            last = v;
            return true;
        });
        ASSERT_EQ(r.status, ImageStatus::Ok);
        EXPECT_EQ(r.sectors, geometry(typ)->total_sectors);
        EXPECT_EQ(last, geometry(typ)->total_sectors);
        // Closed before the file is read back, and before the next round fills the same two names
        // with another size.
        CFloppyDisk::CloseFloppyDisk();
        EXPECT_TRUE(slurp(dst) == bytes);
    }
}

// The size is checked before the first write, so both refusals leave the device alone. Later
// faults stop the run where they occur, with the sectors before them already replaced.
TEST_F(Imaging, WriteImageRefusesWrongSizeAndStopsAtFaults) {
    const std::string odd = dir.file("odd.img");
    spit(odd, pattern(737281, 1));
    MemoryDevice d(1440, 0x44);
    ImageResult r = write_image(odd, d);
    EXPECT_EQ(r.status, ImageStatus::WrongSize);
    EXPECT_EQ(r.size, 737281);
    EXPECT_EQ(write_image(dir.file("missing.img"), d).size, -1);
    EXPECT_EQ(d.writes, 0);

    // A bare pattern without a Zov boot sector: the length alone decides whether the bytes are
    // accepted.
    const std::vector<unsigned char> img = pattern(737280, 2);
    d.fail_write = {700};
    r = write_image_bytes(img, d);
    EXPECT_EQ(r.status, ImageStatus::SectorWriteFailed);
    EXPECT_EQ(r.sector, 700);
    // Sectors 0 to 699 were written, so the count equals the number of the failed sector.
    EXPECT_EQ(r.sectors, 700);
    EXPECT_EQ(d.sector(701)[0], 0x44);
    // What was written before the fault is still flushed.
    EXPECT_EQ(d.flushes, 1);

    MemoryDevice e(1440, 0x44);
    // The value counts from 1 and is passed before the write: 11 is refused when sectors 0 to 9
    // are done, which gives 10 writes.
    r = write_image_bytes(img, e, [](int v, int) { return v <= 10; });
    EXPECT_EQ(r.status, ImageStatus::Aborted);
    EXPECT_EQ(e.writes, 10);
    e.fail_flush = true;
    EXPECT_EQ(write_image_bytes(img, e).status, ImageStatus::FlushFailed);
}

}  // namespace
