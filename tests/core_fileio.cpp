// Whole-file reading and the atomic writers: the old file must survive every failed write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "tests/core_fs_helpers.h"

using zovtest::bytes;
using zovtest::ScratchDir;

namespace {

// Reads a file back for comparison. EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion
// can only be used in a function returning void; after a failed read the caller's own comparison
// still runs on whatever v holds.
std::vector<unsigned char> content(const std::string& path) {
    std::vector<unsigned char> v;
    EXPECT_TRUE(zov::read_file(path, v));
    return v;
}

TEST(FileIo, WriteReadRoundTripAndSize) {
    ScratchDir d;
    std::vector<unsigned char> all(256 * 300);
    // 7 is odd, so each run of 256 bytes holds every byte value once, zero and line ends included:
    // i = 36 gives 252, i = 37 gives 259, stored as 3. A reader or writer that stops at or
    // converts such bytes would fail the comparison.
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i * 7);
    std::string err;
    ASSERT_TRUE(zov::write_file_atomic(d.file("a.bin"), all.data(), all.size(), &err)) << err;
    EXPECT_EQ(content(d.file("a.bin")), all);
    EXPECT_EQ(zov::file_size(d.file("a.bin")), static_cast<long long>(all.size()));
    // Replace with an empty file.
    ASSERT_TRUE(zov::write_file_atomic(d.file("a.bin"), nullptr, 0, &err)) << err;
    EXPECT_TRUE(content(d.file("a.bin")).empty());
    EXPECT_EQ(zov::file_size(d.file("a.bin")), 0);
    EXPECT_EQ(d.entries(), std::vector<std::string>{"a.bin"});  // no temporary file left
}

TEST(FileIo, MissingFilesAndDirectories) {
    ScratchDir d;
    // Filled beforehand so that the check below shows a failed read clears the vector instead of
    // leaving old data in it.
    std::vector<unsigned char> v{1, 2, 3};
    std::string err;
    EXPECT_FALSE(zov::read_file(d.file("none"), v, &err));
    EXPECT_TRUE(v.empty());
    EXPECT_NE(err.find("nicht gefunden"), std::string::npos) << err;
    EXPECT_EQ(zov::file_size(d.file("none")), -1);
    // A directory gives the same -1 as a missing file, while an empty file gives 0.
    EXPECT_EQ(zov::file_size(d.path()), -1);
    EXPECT_FALSE(zov::read_file(d.path(), v));
    // Missing parent directories are not created; the write fails.
    EXPECT_FALSE(zov::write_file_atomic(d.file("no/such/dir"), "x", 1, &err));
}

TEST(FileIo, FailedRenameRemovesTemporaryFile) {
    ScratchDir d;
    // A regular file cannot be renamed over a directory, so this target makes the write fail, and
    // the directory must then be the only entry left.
    ASSERT_EQ(mkdir(d.file("target").c_str(), 0755), 0);
    std::string err;
    EXPECT_FALSE(zov::write_file_atomic(d.file("target"), "abc", 3, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(d.entries(), std::vector<std::string>{"target"});
}

TEST(FileIo, KeepsModeAndWritesThroughSymlink) {
    ScratchDir d;
    ASSERT_TRUE(zov::write_file_atomic(d.file("real"), "old", 3));
    ASSERT_EQ(chmod(d.file("real").c_str(), 0640), 0);
    // The link text is relative and resolves against the link's own directory, so it names the
    // file written above.
    ASSERT_EQ(symlink("real", d.file("link").c_str()), 0);
    ASSERT_TRUE(zov::write_file_atomic(d.file("link"), "new!", 4));
    struct stat st;
    // lstat looks at the link itself. Had the write replaced the link with a regular file, stat
    // would not show it.
    ASSERT_EQ(lstat(d.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(content(d.file("real")), bytes("new!"));
    ASSERT_EQ(stat(d.file("real").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileIo, StreamingWriterCommitAndAbort) {
    ScratchDir d;
    ASSERT_TRUE(zov::write_file_atomic(d.file("img"), "old", 3));
    {
        zov::AtomicFileWriter w;
        ASSERT_TRUE(w.open(d.file("img")));
        ASSERT_TRUE(w.append("part1", 5));
        EXPECT_EQ(content(d.file("img")), bytes("old"));  // target untouched until commit
        EXPECT_EQ(d.entries().size(), 1u);                // the new file has no name before the commit
        w.abort();
        EXPECT_FALSE(w.is_open());
        // An aborted writer refuses further data instead of starting over.
        EXPECT_FALSE(w.append("x", 1));
    }
    EXPECT_EQ(d.entries(), std::vector<std::string>{"img"});
    {
        zov::AtomicFileWriter w;
        ASSERT_TRUE(w.open(d.file("img")));
        ASSERT_TRUE(w.append("dropped", 7));
    }  // destroyed without commit
    EXPECT_EQ(content(d.file("img")), bytes("old"));
    EXPECT_EQ(d.entries(), std::vector<std::string>{"img"});

    zov::AtomicFileWriter w;
    ASSERT_TRUE(w.open(d.file("img")));
    ASSERT_TRUE(w.append("ab", 2));
    ASSERT_TRUE(w.append("cd", 2));
    // The count runs over all appends since open: 2 + 2 = 4.
    EXPECT_EQ(w.written(), 4u);
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(content(d.file("img")), bytes("abcd"));
    EXPECT_EQ(d.entries(), std::vector<std::string>{"img"});
}

TEST(FileIo, FullFileSystemKeepsOldFile) {
    ScratchDir d;
    if (!d.mount_tmpfs("64k")) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    ASSERT_TRUE(zov::write_file_atomic(d.file("store"), "old bytes", 9));
    std::vector<unsigned char> big(512 * 1024, 'x');
    std::string err;
    EXPECT_FALSE(zov::write_file_atomic(d.file("store"), big.data(), big.size(), &err));
    EXPECT_NE(err.find("kein Platz"), std::string::npos) << err;
    EXPECT_EQ(content(d.file("store")), bytes("old bytes"));
    EXPECT_EQ(d.entries(), std::vector<std::string>{"store"});

    zov::AtomicFileWriter w;
    ASSERT_TRUE(w.open(d.file("store")));
    bool ok = true;
    // Up to 64 blocks of 8192 bytes make 512 KiB, eight times the size of the file system, so an
    // append has to fail before the loop runs out.
    for (int i = 0; i < 64 && ok; ++i) ok = w.append(big.data(), 8192, &err);
    EXPECT_FALSE(ok);
    // The failed append closes the writer by itself; no abort call is needed before checking that
    // the old file survived.
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(content(d.file("store")), bytes("old bytes"));
    EXPECT_EQ(d.entries(), std::vector<std::string>{"store"});
}

TEST(FileIo, ReadOnlyFileSystemKeepsOldFile) {
    ScratchDir d;
    if (!d.mount_tmpfs("64k")) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    // Has to come before the remount, as nothing can be created afterwards.
    ASSERT_TRUE(zov::write_file_atomic(d.file("store"), "old bytes", 9));
    if (!d.remount_readonly()) GTEST_SKIP() << "remounting read-only is not permitted here";
    std::string err;
    // Three bytes would easily fit, so the refusal comes from the read-only state and not from
    // lack of room.
    EXPECT_FALSE(zov::write_file_atomic(d.file("store"), "new", 3, &err));
    EXPECT_NE(err.find("schreibgeschützt"), std::string::npos) << err;
    EXPECT_EQ(content(d.file("store")), bytes("old bytes"));
}

}  // namespace
