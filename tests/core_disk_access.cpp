// Sector access to image files through CFloppyDisk, and the sector devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "disk/FloppyDisk.h"
#include "disk/layout.h"
#include "disk/sector_device.h"

using namespace zov;
using zovtest::pattern;
using zovtest::slurp;
using zovtest::spit;

namespace {

class SectorAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        CFloppyDisk::CloseFloppyDisk();
        img720 = dir.file("a720.img");
        content = pattern(737280, 1);
        spit(img720, content);
    }
    void TearDown() override { CFloppyDisk::CloseFloppyDisk(); }

    zovtest::ScratchDir dir;
    std::string img720;
    std::vector<unsigned char> content;
};

TEST_F(SectorAccess, ReadsSectorsAtTheirByteOffset) {
    unsigned char buf[512];
    struct Case {
        uint16_t c, s, h;
        size_t offset;
    };
    const Case cases[] = {{0, 1, 0, 0}, {1, 18, 1, 36352}, {0, 2, 0, 512}, {39, 18, 1, 737280 - 512}};
    for (const Case& c : cases) {
        ASSERT_EQ(CFloppyDisk::ReadFloppyDisk(buf, c.c, c.s, c.h, img720.c_str()), 0);
        EXPECT_EQ(0, std::memcmp(buf, content.data() + c.offset, 512)) << c.offset;
    }
    // Linear sector 1440 lies past the end of a 720 KB image.
    const CHS past = linear_to_chs(1440);
    EXPECT_EQ(CFloppyDisk::ReadFloppyDisk(buf, past.cylinder, past.sector, past.head, img720.c_str()), 1);
    EXPECT_EQ(CFloppyDisk::ReadFloppyDisk(buf, 0, 1, 0, dir.file("missing.img").c_str()), 1);
}

TEST_F(SectorAccess, WritesOneSectorInPlace) {
    std::vector<unsigned char> sec = pattern(512, 9);
    const CHS t = linear_to_chs(71);
    ASSERT_EQ(CFloppyDisk::WriteFloppyDisk(sec.data(), t.cylinder, t.sector, t.head, img720.c_str()), 0);
    ASSERT_EQ(CFloppyDisk::FlushFloppyDisk(), 0);
    CFloppyDisk::CloseFloppyDisk();
    std::vector<unsigned char> expect = content;
    std::memcpy(expect.data() + 71 * 512, sec.data(), 512);
    EXPECT_EQ(slurp(img720), expect);
    // A missing file is never created by the sector access.
    EXPECT_EQ(CFloppyDisk::WriteFloppyDisk(sec.data(), 0, 1, 0, dir.file("new.img").c_str()), 1);
    EXPECT_EQ(access(dir.file("new.img").c_str(), F_OK), -1);
}

TEST_F(SectorAccess, HandleFollowsThePathNamed) {
    const std::string other = dir.file("b720.img");
    std::vector<unsigned char> b = pattern(737280, 2);
    spit(other, b);
    unsigned char buf[512];
    ASSERT_EQ(CFloppyDisk::ReadFloppyDisk(buf, 0, 1, 0, img720.c_str()), 0);
    EXPECT_TRUE(CFloppyDisk::IsFloppyOpen());
    EXPECT_EQ(CFloppyDisk::hFloppyPath, img720);
    EXPECT_EQ(0, std::memcmp(buf, content.data(), 512));
    // Another path without a reset in between: the new image is used.
    ASSERT_EQ(CFloppyDisk::ReadFloppyDisk(buf, 0, 1, 0, other.c_str()), 0);
    EXPECT_EQ(CFloppyDisk::hFloppyPath, other);
    EXPECT_EQ(0, std::memcmp(buf, b.data(), 512));
    CFloppyDisk::ResetDisk(other.c_str());
    EXPECT_FALSE(CFloppyDisk::IsFloppyOpen());
    EXPECT_EQ(CFloppyDisk::hFloppyDisk, -1);
    EXPECT_EQ(CFloppyDisk::FlushFloppyDisk(), 1);  // nothing open
}

// A second program cannot open the image while the first holds it.
TEST_F(SectorAccess, SecondExclusiveOpenFails) {
    ASSERT_GE(CFloppyDisk::OpenFloppyDisk(img720.c_str()), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A separate program: drop the inherited handle, then try as that program would.
        CFloppyDisk::CloseFloppyDisk();
        unsigned char buf[512];
        const int open_fd = CFloppyDisk::OpenFloppyDisk(img720.c_str());
        const int read_rc = CFloppyDisk::ReadFloppyDisk(buf, 0, 1, 0, img720.c_str());
        _exit(open_fd == -1 && read_rc == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second open succeeded while the first held the image";

    // Another open file description in this process conflicts as well.
    const int fd = open(img720.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    CFloppyDisk::CloseFloppyDisk();  // releases the lock
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    // ... and now the holder is someone else: the sector access fails.
    unsigned char buf[512];
    EXPECT_EQ(CFloppyDisk::ReadFloppyDisk(buf, 0, 1, 0, img720.c_str()), 1);
    close(fd);
    EXPECT_EQ(CFloppyDisk::ReadFloppyDisk(buf, 0, 1, 0, img720.c_str()), 0);
}

TEST_F(SectorAccess, PathDeviceByLinearSector) {
    PathDevice dev(img720);
    unsigned char buf[512];
    ASSERT_TRUE(dev.read(71, buf));
    EXPECT_EQ(0, std::memcmp(buf, content.data() + 71 * 512, 512));
    EXPECT_FALSE(dev.read(1440, buf));
    EXPECT_FALSE(dev.read(-1, buf));
    std::vector<unsigned char> sec = pattern(512, 3);
    ASSERT_TRUE(dev.write(1439, sec.data()));
    dev.reset();
    EXPECT_FALSE(CFloppyDisk::IsFloppyOpen());
    EXPECT_TRUE(dev.flush());  // reopens the image to sync it
    ASSERT_TRUE(dev.read(1439, buf));
    EXPECT_EQ(0, std::memcmp(buf, sec.data(), 512));
    PathDevice missing(dir.file("none.img"));
    EXPECT_FALSE(missing.flush());
}

TEST(MemoryDevice, FaultsAndBounds) {
    MemoryDevice d(4, 0x11);
    d.fail_read = {1};
    d.fail_write = {2};
    unsigned char buf[512];
    std::memset(buf, 0x22, sizeof buf);
    EXPECT_TRUE(d.read(0, buf));
    EXPECT_EQ(buf[0], 0x11);
    EXPECT_FALSE(d.read(1, buf));
    EXPECT_FALSE(d.read(4, buf));  // past the end
    std::memset(buf, 0x22, sizeof buf);
    EXPECT_FALSE(d.write(2, buf));
    EXPECT_EQ(d.sector(2)[0], 0x11);
    EXPECT_TRUE(d.write(1, buf));  // a read fault does not stop writes
    EXPECT_EQ(d.sector(1)[0], 0x22);
    EXPECT_FALSE(d.write(5, buf));  // no growth by default
    EXPECT_EQ(d.bytes.size(), 4u * 512);
    d.allow_grow = true;
    EXPECT_TRUE(d.write(5, buf));
    EXPECT_EQ(d.bytes.size(), 6u * 512);
    EXPECT_EQ(d.sector(4)[0], 0);
    EXPECT_TRUE(d.flush());
    d.fail_flush = true;
    EXPECT_FALSE(d.flush());
}

}  // namespace
