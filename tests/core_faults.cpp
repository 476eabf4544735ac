// Faults from outside: full and read-only file systems under program files and images, and a
// second program that wants to write an image the first one holds.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "core_disk_support.h"
#include "core_fs_helpers.h"
#include "disk/FloppyDisk.h"
#include "disk/imaging.h"
#include "disk/reader.h"
#include "disk/writer.h"
#include "editor/progfile.h"

using namespace zov;
using zovtest::formatted_disk;
using zovtest::pattern;
using zovtest::ScratchDir;
using zovtest::slurp;
using zovtest::spit;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes program_file(const std::string& text) {
    std::string header(53, ' ');
    header[0] = '%';
    return build_program_file(header.data(), 53, 1, text);
}

WriteFile wf(const std::string& name, const Bytes& data) {
    WriteFile f;
    f.name = name;
    f.data = data;
    return f;
}

// A disk of `typ` holding one program, as made by the program's own writer.
MemoryDevice disk_with_program(int typ, const std::string& text) {
    MemoryDevice d = formatted_disk(typ);
    EXPECT_EQ(write_disk(d, typ, {wf("TEST", program_file(text))}).status, WriteStatus::Ok);
    return d;
}

// Program file and image saved into a directory that has no room left, then into one that is
// read-only: each save fails with a reason, the earlier file stays byte for byte and no
// temporary file is left behind.
TEST(FileSystemFaults, ProgramFileAndImageKeepTheirOldContents) {
    ScratchDir d;
    if (!d.mount_tmpfs("1m")) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const std::string prog = d.file("TEST.prog");
    const std::string img = d.file("disk.img");

    const Bytes old_prog = program_file("N10 G0 X0\nN20 M30\n");
    ASSERT_TRUE(write_file_atomic(prog, old_prog.data(), old_prog.size()));
    MemoryDevice small = disk_with_program(1, "N10 G0 X0\n");
    ASSERT_EQ(make_image(small, img).status, ImageStatus::Ok);
    const Bytes old_img = slurp(img);
    ASSERT_EQ(old_img.size(), 737280u);

    auto unchanged = [&](const char* when) {
        EXPECT_EQ(slurp(prog), old_prog) << when;
        EXPECT_EQ(slurp(img), old_img) << when;
        std::vector<std::string> names = d.entries();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"TEST.prog", "disk.img"})) << when;
    };

    // Full: about 300 KB are left, the new program file needs 400 KB and the new image 1.44 MB.
    const std::string long_text(400 * 1024, 'X');
    const Bytes big_prog = program_file(long_text);
    std::string err;
    EXPECT_FALSE(write_file_atomic(prog, big_prog.data(), big_prog.size(), &err));
    EXPECT_FALSE(err.empty());
    MemoryDevice large = disk_with_program(2, "N10 G1 Y5\n");
    ImageResult r = make_image(large, img);
    EXPECT_EQ(r.status, ImageStatus::TargetWriteFailed);
    EXPECT_FALSE(r.error.empty());
    unchanged("full file system");

    // Read-only: even a file that would fit is refused.
    if (!d.remount_readonly()) GTEST_SKIP() << "remounting read-only is not permitted here";
    const Bytes small_prog = program_file("N10 M30\n");
    err.clear();
    EXPECT_FALSE(write_file_atomic(prog, small_prog.data(), small_prog.size(), &err));
    EXPECT_FALSE(err.empty());
    r = make_image(small, img);
    EXPECT_NE(r.status, ImageStatus::Ok);
    EXPECT_FALSE(r.error.empty());
    unchanged("read-only file system");
}

// Runs `body` in a child process (a second program) and returns its exit status.
template <class F>
int in_second_program(F body) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The child inherits the parent's handle; a separate program would not have it.
        CFloppyDisk::hFloppyDisk = -1;
        CFloppyDisk::hFloppyPath.clear();
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// While this program holds an image through a device, a second program can neither
// write files onto it, format it, write another image onto it nor replace it with a new image.
TEST(SecondProgram, CannotWriteAnImageTheFirstHolds) {
    ScratchDir d;
    ASSERT_FALSE(d.path().empty());
    CFloppyDisk::CloseFloppyDisk();
    const std::string img = d.file("held.img");
    const std::string other = d.file("other.img");
    MemoryDevice disk = disk_with_program(1, "N10 G0 X0\n");
    spit(img, disk.bytes);
    MemoryDevice disk2 = disk_with_program(1, "N99 M30\n");
    spit(other, disk2.bytes);
    const Bytes before = slurp(img);

    // This program holds the image through its own device, as a disk run does.
    PathDevice mine(img);
    ASSERT_TRUE(mine.open(false));

    struct Case {
        const char* what;
        int (*run)(const std::string&, const std::string&);
    };
    const Case cases[] = {
        {"write_disk",
         [](const std::string& path, const std::string&) {
             PathDevice dev(path);
             const WriteResult w = write_disk(dev, 1, {wf("NEU", program_file("N1\n"))});
             return w.status == WriteStatus::Ok ? 1 : 0;
         }},
        {"format_image_file",
         [](const std::string& path, const std::string&) {
             return format_image_file(path, 1).status == FormatStatus::Ok ? 1 : 0;
         }},
        {"write_image",
         [](const std::string& path, const std::string& src) {
             PathDevice dev(path);
             return write_image(src, dev).status == ImageStatus::Ok ? 1 : 0;
         }},
        {"make_image",
         [](const std::string& path, const std::string& src) {
             return make_image_from_path(src, path).status == ImageStatus::Ok ? 1 : 0;
         }},
    };
    for (const Case& c : cases) {
        const int rc = in_second_program([&] { return c.run(img, other); });
        EXPECT_EQ(rc, 0) << c.what << ": the second program's write was not refused";
        EXPECT_EQ(slurp(img), before) << c.what << " changed the held image";
    }

    // The first program still reads its disk through its handle; once it lets go, the second
    // program may write.
    const ReadResult r = read_disk(mine, 1);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.disk_files.size(), 1u);
    EXPECT_EQ(r.disk_files[0].name, "TEST");
    mine.reset();
    EXPECT_EQ(in_second_program([&] {
                  PathDevice dev(img);
                  return write_disk(dev, 1, {wf("NEU", program_file("N1\n"))}).status == WriteStatus::Ok ? 0
                                                                                                         : 1;
              }),
              0);
    EXPECT_NE(slurp(img), before);
}

}  // namespace
