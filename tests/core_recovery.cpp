// Records of unsaved changes: the format finds every damage, sessions keep apart, orphans are
// those whose window is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/recovery.h"

namespace {

zov::RecoveryRecord sample() {
    zov::RecoveryRecord r;
    r.filetyp = 1;
    r.filename = "/home/u/nc/a\nb\x1b[0m.prog";  // any bytes a path may hold
    r.dateiname = "a\nb.prog";
    r.typ = 2;
    r.saved_at = 1765800000;
    r.stamp_exists = true;
    r.stamp[0] = 2049;
    r.stamp[1] = 1234567;
    r.stamp[2] = 640;
    r.stamp[3] = 1765800000123456789LL;
    r.stamp[4] = -1;
    r.bin = std::string("%\0\xff text", 9);
    r.text = std::string("N10 G0 X0\nend 16:0000000000000000\n\0\xfc", 37);
    return r;
}

std::string tempdir() {
    char t[] = "/tmp/zovrec.XXXXXX";
    return ::mkdtemp(t);
}

}  // namespace

TEST(Recovery, RecordsRoundTripAndEveryDamageIsFound) {
    const zov::RecoveryRecord r = sample();
    const std::string bytes = zov::encode_record(r);
    zov::RecoveryRecord back;
    ASSERT_TRUE(zov::decode_record(bytes, back));
    EXPECT_EQ(r.filename, back.filename);
    EXPECT_EQ(r.dateiname, back.dateiname);
    EXPECT_EQ(r.text, back.text);
    EXPECT_EQ(r.bin, back.bin);
    EXPECT_EQ(r.typ, back.typ);
    EXPECT_EQ(r.saved_at, back.saved_at);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.stamp[i], back.stamp[i]);
    // Any flipped bit and any cut is found.
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string bad = bytes;
        bad[i] ^= 0x10;
        EXPECT_FALSE(zov::decode_record(bad, back)) << i;
        EXPECT_FALSE(zov::decode_record(bytes.substr(0, i), back)) << i;
    }
    EXPECT_FALSE(zov::decode_record(bytes + "x", back));
    EXPECT_FALSE(zov::decode_record(std::string("zovrecover1\ntext 99999999999:"), back));
}

TEST(Recovery, OnlyRecordsOfWindowsThatAreGoneAreFound) {
    const std::string dir = tempdir() + "/a/b";
    zov::RecoverySession running, crashed;
    ASSERT_TRUE(running.start(dir));
    ASSERT_TRUE(crashed.start(dir));
    zov::RecoveryRecord r = sample();
    ASSERT_TRUE(running.keep(r));
    r.saved_at += 5;
    ASSERT_TRUE(crashed.keep(r));
    ASSERT_TRUE(crashed.keep(r));  // kept again: one record per window
    EXPECT_TRUE(zov::find_orphans(dir).empty());
    // The crashed window's lock goes with its process; its record stays behind.
    crashed.~RecoverySession();
    new (&crashed) zov::RecoverySession();
    std::vector<zov::Orphan> found = zov::find_orphans(dir);
    ASSERT_EQ(1u, found.size());
    EXPECT_FALSE(found[0].damaged);
    EXPECT_EQ(r.saved_at, found[0].record.saved_at);
    // While one window holds it, a second one starting does not see it.
    EXPECT_TRUE(zov::find_orphans(dir).empty());
    zov::release(found[0]);
    found = zov::find_orphans(dir);
    ASSERT_EQ(1u, found.size());
    zov::discard(found[0]);
    EXPECT_TRUE(zov::find_orphans(dir).empty());
    // A clean end leaves nothing.
    running.end();
    EXPECT_EQ(0, ::rmdir(dir.c_str()));
}
