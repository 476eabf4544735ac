// The disk operations both front ends call: targets, safety copies, cancelling in every phase,
// slot images that a failed run leaves as they were.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "app/fileio.h"
#include "disk/emulator.h"
#include "disk/operations.h"
#include "disk/reader.h"
#include "tests/core_disk_support.h"
#include "tests/core_fs_helpers.h"

using namespace zov;

namespace {

// Answers progress by phase: counts the reports and cancels the phase `stop` at its `at`th report.
struct Recorder : OpObserver {
    std::map<OpPhase, int> reports;
    OpPhase stop = OpPhase::Write;
    int at = -1;
    bool accept = false;
    std::vector<DiskProblem> asked;
    bool progress(OpPhase phase, int, int) override {
        const int n = ++reports[phase];
        return !(phase == stop && n == at);
    }
    bool accept_problems(const std::vector<DiskProblem>& p) override {
        asked = p;
        return accept;
    }
};

class Operations : public ::testing::Test {
  protected:
    zovtest::ScratchDir dir;
    std::string p(const std::string& n) const { return dir.file(n); }
    std::string image_with(const std::string& name, int typ, const std::vector<WriteFile>& files) {
        MemoryDevice d = zovtest::formatted_disk(typ);
        EXPECT_EQ(write_disk(d, typ, files).status, WriteStatus::Ok);
        zovtest::spit(p(name), d.bytes);
        return p(name);
    }
    DiskPolicy policy() const {
        DiskPolicy pol;
        pol.safety_dir = p("sicherung");
        pol.now = 1700000000;
        return pol;
    }
    static WriteFile wf(const std::string& name, size_t bytes, unsigned seed) {
        return WriteFile{name, 1, zovtest::pattern(bytes, seed)};
    }
};

TEST_F(Operations, TargetsOfTheCommandLineAndTheirSafetyCopyNames) {
    struct Case {
        std::string arg;
        TargetKind kind;
        std::string path, label;
    } cases[] = {
        {"a:", TargetKind::Drive, "/dev/fd0", "a"},
        {"B:", TargetKind::Drive, "/dev/fd1", "b"},
        {"/stick@7", TargetKind::Slot, "/stick/DSKA0007.IMG", "slot7"},
        {"/x/disk.img", TargetKind::Image, "/x/disk.img", "disk.img"},
        {"/stick@1000", TargetKind::Image, "/stick@1000", "stick@1000"},  // no slot beyond 999
    };
    for (const Case& c : cases) {
        const DiskTarget t = parse_disk_arg(c.arg);
        EXPECT_EQ(c.kind, t.kind) << c.arg;
        EXPECT_EQ(c.path, t.path) << c.arg;
        EXPECT_EQ(c.label, t.label()) << c.arg;
    }
    EXPECT_EQ(2, format_typ_from_setting("x"));
    EXPECT_EQ(1, format_typ_from_setting(" "));
    EXPECT_EQ(1, format_typ_from_setting(""));
}

// A run can be cancelled in each phase; a cancelled safety copy or write leaves an image file
// and a slot as they were; a cancelled verify leaves the written disk.
TEST_F(Operations, CancelledInEachPhase) {
    const std::string img = image_with("d.img", 2, {wf("ALT", 4000, 1)});
    const std::vector<unsigned char> before = zovtest::slurp(img);
    const std::vector<WriteFile> files = {wf("NEU", 6000, 2), wf("ZWEI", 300, 3)};
    for (OpPhase phase : {OpPhase::Safety, OpPhase::Write, OpPhase::Verify}) {
        zovtest::spit(img, before);
        Recorder rec;
        rec.stop = phase;
        rec.at = 2;
        const OpResult s = write_project(image_target(img), policy(), files, &rec);
        EXPECT_EQ(OpStatus::Cancelled, s.status);
        EXPECT_EQ(phase, s.phase);
        if (phase == OpPhase::Safety) {
            EXPECT_EQ(before, zovtest::slurp(img));
        }
        if (phase == OpPhase::Verify) {
            MemoryDevice d;
            d.bytes = zovtest::slurp(img);
            EXPECT_EQ(2u, read_disk(d, 2).disk_files.size()) << "written, not checked";
        }
    }
}

// A slot without an image: made in memory and kept only when the run succeeds.
TEST_F(Operations, MissingSlotImageIsMadeOnlyBySuccess) {
    mkdir(p("stick").c_str(), 0755);
    DiskPolicy pol = policy();
    pol.new_slot_typ = 1;
    std::vector<WriteFile> too_many;
    for (int i = 0; i < 44; ++i) too_many.push_back(wf("F" + std::to_string(i), 16384, i));
    const DiskTarget t = slot_target(p("stick"), 5);
    EXPECT_EQ(OpStatus::DoesNotFit, write_project(t, pol, too_many).status);
    Recorder rec;
    rec.at = 3;
    EXPECT_EQ(OpStatus::Cancelled, write_project(t, pol, {wf("A", 9000, 1), wf("B", 9000, 2)}, &rec).status);
    EXPECT_LT(file_size(t.path), 0) << "no image after a failed or cancelled run";

    const OpResult ok = write_project(t, pol, {wf("A", 9000, 1)});
    ASSERT_EQ(OpStatus::Ok, ok.status);
    EXPECT_TRUE(ok.verified);
    EXPECT_EQ(SafetyStatus::Empty, ok.safety.status) << "a new image has nothing to keep";
    EXPECT_EQ(737280, file_size(t.path));
}

// Format and "Image schreiben" keep the disk that held programs, and verify what they wrote.
TEST_F(Operations, FormatAndWriteImageKeepSafetyCopies) {
    const std::string img = image_with("d.img", 2, {wf("ALT", 4000, 1)});
    const std::vector<unsigned char> before = zovtest::slurp(img);
    const OpResult f = format_target(image_target(img), policy(), 1);
    ASSERT_EQ(OpStatus::Ok, f.status);
    EXPECT_TRUE(f.verified);
    ASSERT_EQ(SafetyStatus::Saved, f.safety.status);
    EXPECT_EQ(before, zovtest::slurp(f.safety.path));
    EXPECT_EQ(737280, file_size(img));

    const OpResult w = write_image_to(image_target(img), policy(), f.safety.path);
    ASSERT_EQ(OpStatus::Ok, w.status);
    EXPECT_EQ(SafetyStatus::Empty, w.safety.status) << "the formatted disk held no programs";
    EXPECT_EQ(before, zovtest::slurp(img));

    // A file that is no image is formatted only when the policy says so.
    zovtest::spit(p("text.txt"), std::vector<unsigned char>(1000, 'x'));
    DiskPolicy strict = policy();
    strict.overwrite_any_file = false;
    EXPECT_EQ(OpStatus::WrongSize, format_target(image_target(p("text.txt")), strict, 2).status);
    EXPECT_EQ(1000, file_size(p("text.txt")));
}

// Problems of the disk that a write may pass over are asked about; those it may not are not.
TEST_F(Operations, ProblemsOfTheDiskAreAskedOrBlock) {
    const std::string img = image_with("d.img", 2, {wf("ALT", 4000, 1)});
    std::vector<unsigned char> b = zovtest::slurp(img);
    // A second file of the same name after another one: a passable problem.
    MemoryDevice d;
    d.bytes = b;
    ASSERT_EQ(write_disk(d, 2, {wf("A", 300, 1), wf("B", 300, 2), wf("A", 300, 3)}).status, WriteStatus::Ok);
    zovtest::spit(img, d.bytes);
    Recorder no;
    EXPECT_EQ(
        OpStatus::DiskProblems,
        update_disk(
            image_target(img), policy(), [](const ReadResult&, std::vector<WriteFile>&) { return true; }, &no)
            .status);
    EXPECT_FALSE(no.asked.empty());
    EXPECT_EQ(d.bytes, zovtest::slurp(img));
    Recorder yes;
    yes.accept = true;
    EXPECT_EQ(OpStatus::Ok, write_project(image_target(img), policy(), {wf("N", 100, 4)}, &yes, true).status);

    // A 1.44MB boot sector on an image of 720k: never written.
    std::vector<unsigned char> small(737280, 0xE5);
    std::copy(d.bytes.begin(), d.bytes.begin() + 512, small.begin());
    zovtest::spit(img, small);
    const OpResult r = write_project(image_target(img), policy(), {wf("N", 100, 4)}, &yes);
    EXPECT_EQ(OpStatus::DiskProblems, r.status);
    EXPECT_FALSE(r.blocking.empty());
    EXPECT_EQ(small, zovtest::slurp(img));
}

}  // namespace

// A raw stick's slot is read once, changed in memory and written back when the run flushes:
// the safety copy is the slot as it was, the verify reads the slot back from the stick, nothing
// outside the slot changes; a run stopped while writing leaves the files written so far, one
// stopped during the safety copy leaves the slot as it was.
TEST_F(Operations, RawSlotIsChangedAsAWholeAndOnlyWithinItself) {
    const size_t stride = 1572864, slot = 3 * stride;
    std::vector<unsigned char> stick = zovtest::pattern(6 * stride, 7);
    MemoryDevice d = zovtest::formatted_disk(2);
    ASSERT_EQ(write_disk(d, 2, {wf("ALT", 40000, 1)}, nullptr, {}, true).status, WriteStatus::Ok);
    std::copy(d.bytes.begin(), d.bytes.end(), stick.begin() + static_cast<long>(slot));
    zovtest::spit(p("stick.bin"), stick);
    const DiskTarget t = raw_slot_target(p("stick.bin"), 3);
    auto outside_unchanged = [&] {
        const std::vector<unsigned char> now = zovtest::slurp(p("stick.bin"));
        return now.size() == stick.size() &&
               std::equal(now.begin(), now.begin() + static_cast<long>(slot), stick.begin()) &&
               std::equal(now.begin() + static_cast<long>(slot + 1474560), now.end(),
                          stick.begin() + static_cast<long>(slot + 1474560));
    };
    auto slot_files = [&] {
        MemoryDevice s;
        const std::vector<unsigned char> now = zovtest::slurp(p("stick.bin"));
        s.bytes.assign(now.begin() + static_cast<long>(slot),
                       now.begin() + static_cast<long>(slot + 1474560));
        return read_disk(s, 2).disk_files;
    };

    const std::vector<WriteFile> files = {wf("NEU", 11904, 2), wf("ZWEI", 256, 3), wf("DREI", 8960, 4)};
    const OpResult r = write_project(t, policy(), files);
    ASSERT_EQ(OpStatus::Ok, r.status);
    EXPECT_TRUE(r.verified);
    EXPECT_EQ(r.verify.compared, planned_sectors(plan_write(files, 2)));
    ASSERT_EQ(SafetyStatus::Saved, r.safety.status);
    EXPECT_EQ(d.bytes, zovtest::slurp(r.safety.path)) << "the slot as it was";
    EXPECT_TRUE(outside_unchanged());
    ASSERT_EQ(3u, slot_files().size());
    EXPECT_EQ(files[2].data, slot_files()[2].data);

    for (OpPhase phase : {OpPhase::Safety, OpPhase::Write}) {
        const std::vector<unsigned char> before = zovtest::slurp(p("stick.bin"));
        Recorder rec;
        rec.stop = phase;
        rec.at = 2;  // a write stopped in its first file finishes that file only
        const OpResult s = write_project(t, policy(), {wf("A", 11904, 5), wf("B", 1920, 6)}, &rec);
        EXPECT_EQ(OpStatus::Cancelled, s.status);
        if (phase == OpPhase::Safety) {
            EXPECT_EQ(before, zovtest::slurp(p("stick.bin"))) << "nothing written";
        } else {
            ASSERT_EQ(1u, slot_files().size()) << "the files written before the stop";
            EXPECT_EQ("A", slot_files()[0].name);
        }
        EXPECT_TRUE(outside_unchanged());
    }
}
