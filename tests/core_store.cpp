// The store's operations, its lazy reading and its transactions on a file shared with other
// programs; no display needed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "project/container.h"
#include "project/store.h"
#include "tests/core_fs_helpers.h"

using zov::ContainerError;
using zov::Store;
using zovtest::ScratchDir;

namespace {

std::string slurp(const std::string& path) {
    std::vector<unsigned char> v;
    zov::read_file(path, v);
    return std::string(v.begin(), v.end());
}
// Written in place (not through the program's writer), as another tool would.
void spit(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

std::vector<unsigned char> B(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

std::vector<std::string> names(const Store& s) {
    std::vector<std::string> out;
    for (const zov::StoreEntry& e : s.entries) out.push_back(e.name);
    return out;
}

// name -> bytes as a fresh reader sees the file.
std::map<std::string, std::string> on_disk(const std::string& path) {
    zov::Container c;
    std::map<std::string, std::string> out;
    EXPECT_EQ(zov::load_container(path, c), ContainerError::None);
    for (const zov::ContainerEntry& e : c.entries) out[e.name] = std::string(e.data.begin(), e.data.end());
    return out;
}

TEST(Store, AddReplaceDeleteRenameOrderFind) {
    Store s;
    s.add("B1", 1, B("b"));
    s.add("A2", 2, B("a"));
    s.add("LONGNAME_1234", 1, B("l"));  // cut to 11 bytes
    EXPECT_EQ(names(s), (std::vector<std::string>{"B1", "A2", "LONGNAME_12"}));
    // A name put again: the old program goes, the new one is appended (then ordered by name).
    s.add("B1", 2, B("new"));
    EXPECT_EQ(names(s), (std::vector<std::string>{"A2", "LONGNAME_12", "B1"}));
    EXPECT_EQ(s.entries[2].typ, 2);
    s.order();
    EXPECT_EQ(names(s), (std::vector<std::string>{"A2", "B1", "LONGNAME_12"}));
    EXPECT_EQ(s.find("B1"), 1);
    EXPECT_EQ(s.find("b1"), -1);
    // Replace keeps the place and the type.
    EXPECT_TRUE(s.replace("A2", B("zz")));
    EXPECT_FALSE(s.replace("NONE", B("x")));
    EXPECT_EQ(*s.bytes(0), B("zz"));
    EXPECT_EQ(s.entries[0].typ, 2);
    s.rename(0, "Z9");
    s.order();
    EXPECT_EQ(names(s), (std::vector<std::string>{"B1", "LONGNAME_12", "Z9"}));
    EXPECT_TRUE(s.remove("LONGNAME_12"));
    EXPECT_FALSE(s.remove("LONGNAME_12"));
    s.remove(size_t(0));
    EXPECT_EQ(names(s), (std::vector<std::string>{"Z9"}));
}

TEST(Store, LazyStoreReadsTheTableAndEachProgramFromTheFileItCameFrom) {
    ScratchDir d;
    const std::string path = d.file("hd.prj");
    Store w;
    w.add("P1", 1, B("one"));
    w.add("P2", 2, B(std::string(3000, 'x')));
    ASSERT_TRUE(w.save(path));

    Store s;
    ASSERT_EQ(s.open(path, true), ContainerError::None);
    ASSERT_EQ(names(s), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_FALSE(s.entries[0].loaded);
    EXPECT_EQ(s.entries[1].size, 3000u);
    EXPECT_EQ(*s.bytes(0), B("one"));
    EXPECT_TRUE(s.entries[0].loaded);

    // Another program replaces the file (rename): the programs still come from the version
    // whose table is shown, never a mix.
    Store other;
    other.add("P2", 1, B("other"));
    ASSERT_TRUE(other.save(path));
    EXPECT_EQ(*s.bytes(1), B(std::string(3000, 'x')));

    // A change in place of the file the table came from is refused, not read as a program.
    Store t;
    ASSERT_EQ(t.open(path, true), ContainerError::None);
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "XX", 2, static_cast<off_t>(t.entries[0].offset)), 2);
    ::close(fd);
    std::string err;
    EXPECT_EQ(t.bytes(0, &err), nullptr);
    EXPECT_NE(err.find("verändert"), std::string::npos) << err;
}

// Two stores over one file, as two windows or a window and zovdisk: each change is applied
// to what is on disk now, so neither loses the other's.
TEST(Store, TransactionsOfTwoStoresKeepEachOthersChanges) {
    ScratchDir d;
    const std::string path = d.file("hd.prj");
    Store a, b;
    a.set_lazy(true);
    b.set_lazy(true);
    ASSERT_EQ(a.transact(path,
                         [](Store& s) {
                             s.add("A1", 1, B("a1"));
                             return true;
                         }),
              Store::TxResult::Done);
    ASSERT_EQ(b.open(path, true), ContainerError::None);
    ASSERT_EQ(b.transact(path,
                         [](Store& s) {
                             s.add("B1", 1, B("b1"));
                             s.order();
                             return true;
                         }),
              Store::TxResult::Done);
    EXPECT_FALSE(b.reread());
    // `a` has not seen B1: its next change re-reads the file first.
    ASSERT_EQ(a.transact(path,
                         [](Store& s) {
                             s.add("A2", 2, B("a2"));
                             s.order();
                             return true;
                         }),
              Store::TxResult::Done);
    EXPECT_TRUE(a.reread());
    EXPECT_EQ(names(a), (std::vector<std::string>{"A1", "A2", "B1"}));
    EXPECT_EQ(on_disk(path), (std::map<std::string, std::string>{{"A1", "a1"}, {"A2", "a2"}, {"B1", "b1"}}));
    // A delete by `b` after `a` added: both hold.
    ASSERT_EQ(b.transact(path, [](Store& s) { return s.remove("A1"); }), Store::TxResult::Done);
    EXPECT_EQ(on_disk(path), (std::map<std::string, std::string>{{"A2", "a2"}, {"B1", "b1"}}));
    // A change that does not apply writes nothing.
    const zov::FileStamp before = zov::file_stamp(path);
    EXPECT_EQ(a.transact(path, [](Store& s) { return s.remove("A1"); }), Store::TxResult::Unchanged);
    EXPECT_EQ(zov::file_stamp(path), before);
    // A damaged file on disk is never overwritten by a transaction.
    const std::string broken = "vkprj_v10X kaputt";
    spit(path, broken);
    ContainerError e = ContainerError::None;
    EXPECT_EQ(a.transact(
                  path,
                  [](Store& s) {
                      s.add("X", 1, B("x"));
                      return true;
                  },
                  nullptr, &e),
              Store::TxResult::Damaged);
    EXPECT_EQ(e, ContainerError::BadMagic);
    EXPECT_EQ(slurp(path), broken);
}

TEST(Store, SaveIfOverwritesOnlyTheFileItExpects) {
    ScratchDir d;
    const std::string path = d.file("p.prj");
    Store s;
    s.add("A", 1, B("a"));
    ASSERT_TRUE(s.save(path));
    const zov::FileStamp mine = s.stamp();
    Store other;
    ASSERT_EQ(other.open(path, false), ContainerError::None);
    other.add("B", 1, B("b"));
    ASSERT_TRUE(other.save(path));
    s.add("C", 1, B("c"));
    EXPECT_EQ(s.save_if(path, mine), Store::SaveResult::Changed);
    EXPECT_EQ(on_disk(path).count("B"), 1u);
    EXPECT_EQ(s.save_if(path, zov::file_stamp(path)), Store::SaveResult::Saved);
    EXPECT_EQ(on_disk(path), (std::map<std::string, std::string>{{"A", "a"}, {"C", "c"}}));
}

// Names a disk allows come back exactly from a container, or are known not to.
TEST(Store, OddNamesSurviveSaveAndLoad) {
    ScratchDir d;
    const std::string path = d.file("floppy.prj");
    const std::vector<std::string> odd = {"  AB", std::string(11, ' '), "",      " ",
                                          "A\nB", " ABCDEFGHIJ",        "NORMAL"};
    Store s;
    for (size_t i = 0; i < odd.size(); ++i) {
        EXPECT_TRUE(zov::container_name_storable(odd[i])) << i;
        s.entries.push_back(zov::StoreEntry{odd[i], 1, 1, true, -1, B(std::to_string(i)), 0});
    }
    ASSERT_TRUE(s.save(path));
    Store r;
    ASSERT_EQ(r.open(path, false), ContainerError::None);
    EXPECT_EQ(names(r), odd);
    // An ordinary name keeps its space padding (files stay readable by earlier versions).
    const std::string bytes = slurp(path);
    EXPECT_NE(bytes.find(std::string("NORMAL     \x01", 12)), std::string::npos);
    // No room left for the zero byte that would end it: refused by name, never cut silently.
    EXPECT_FALSE(zov::container_name_storable("ABCDEFGHIJ\n"));
    EXPECT_FALSE(zov::container_name_storable("A BCDEFGHIJ"));
}

// A file that declares a program larger than any program can be is a damaged store, refused
// from its table at once, without allocating the declared size.
TEST(Store, HugeSparseStoreDeclaringA2GbProgramIsRefused) {
    ScratchDir d;
    const std::string path = d.file("hd.prj");
    Store s;
    s.add("A", 1, B("abc"));
    ASSERT_TRUE(s.save(path));
    std::string bytes = slurp(path);
    const size_t size_field = bytes.find(std::string("A          \x01", 12)) + 16;
    const unsigned char big[4] = {0x00, 0x00, 0x00, 0x7F};  // 2,130,706,432 bytes
    bytes.replace(size_field, 4, reinterpret_cast<const char*>(big), 4);
    spit(path, bytes);
    ASSERT_EQ(::truncate(path.c_str(), 1LL << 40), 0);  // 1 TB, sparse
    Store r;
    EXPECT_EQ(r.open(path, true), ContainerError::Incomplete);
    zov::Container c;
    EXPECT_EQ(zov::load_container(path, c), ContainerError::Incomplete);
    EXPECT_TRUE(c.entries.empty());
}

}  // namespace
