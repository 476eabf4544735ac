// The history in the window: "Versionen..." of an HD program (list, compare, open, restore) and
// the review list after "Diskette einlesen".
#include "tests/support/gui_fixture.h"
#include "tests/support/store_files.h"
#include "app/latin1.h"

#include <string>
#include <vector>

#include "disk/FloppyDisk.h"
#include "disk/writer.h"
#include "editor/CompareDLG.h"
#include "editor/progfile.h"
#include "project/ReviewDLG.h"
#include "project/VersionenDLG.h"
#include "project/container.h"
#include "project/history.h"
#include "project/projekt.h"
#include "tests/core_disk_support.h"

using namespace guitest;

namespace {

std::vector<zov::Revision> history_of(const std::string& store, const std::string& name) {
    zov::History h;
    std::string err;
    std::vector<zov::Revision> out;
    EXPECT_TRUE(h.open(store, &err)) << err;
    EXPECT_TRUE(h.log(&name, out, &err)) << err;
    return out;
}

struct Box : public wxExpectModal<wxMessageDialog> {
    explicit Box(int answer) : wxExpectModal<wxMessageDialog>(answer) {}
};

// The compare window: its two labels.
struct Compared : public wxExpectModalBase<CompareDLG, Compared> {
    explicit Compared(std::string* labels) : labels(labels) {}
    int OnInvoked(CompareDLG* d) const override {
        *labels = std::string(d->list->GetColumnCount() > 0 ? "" : "") +
                  (d->comparison.equal() ? "equal" : "differ");
        return wxID_CANCEL;
    }
    std::string* labels;
};

class HistoryGui : public GuiTest {
  protected:
    wxTreeItemId file(wxTreeItemId store, const std::string& name) {
        return child(child(store, "Programme"), name);
    }
};

// The Versionen dialog as the user works it: checks the list, restores the first revision,
// compares the first two, then opens the first.
struct Versions : public wxExpectModalBase<VersionenDLG, Versions> {
    std::vector<std::string>* rows;
    std::string* compared;
    Versions(std::vector<std::string>* rows, std::string* compared) : rows(rows), compared(compared) {}
    int OnInvoked(VersionenDLG* d) const override {
        for (long i = 0; i < d->list->GetItemCount(); ++i) {
            std::string row;
            for (int c = 0; c < d->list->GetColumnCount(); ++c)
                row += (c ? "|" : "") + d->list->GetItemText(i, c).utf8_string();
            rows->push_back(row);
        }
        EXPECT_EQ(d->selected(), std::vector<long>{d->list->GetItemCount() - 1}) << "the newest is chosen";
        d->select({0});
        d->restore();  // a new revision: the list grows by one
        rows->push_back("after restore: " + std::to_string(d->list->GetItemCount()));
        d->select({0, 1});
        EXPECT_TRUE(d->bt_compare->IsEnabled());
        wxTEST_DIALOG(d->compare(), Compared(compared));
        d->select({0});
        d->open();
        return wxID_OK;
    }
};

TEST_F(HistoryGui, VersionenListsComparesRestoresAndOpensThroughTheTreeMenu) {
    const std::string hd = dir + "/hd.prj";
    writestore(dir + "/floppy.prj", {{"P2", 1, rec("P2 NEU\n")}});
    writestore(hd, {{"H1", 1, rec("H1\n")}, {"P2", 1, rec("P2 ALT\n")}});
    makeframe();
    // The popup of an HD program offers the entry; a floppy program's does not.
    std::unique_ptr<wxMenu> m(frm->tree_popup(file(frm->hd, "P2")));
    EXPECT_NE(m->FindItem(Project2Frm::ID_POPUP_VERSIONEN_1306), nullptr);
    m.reset(frm->tree_popup(file(frm->floppy, "P2")));
    EXPECT_EQ(m->FindItem(Project2Frm::ID_POPUP_VERSIONEN_1306), nullptr);
    EXPECT_FALSE(exists(zov::history_dir(hd))) << "the history is not made or read at start";

    // A copy over P2: the store without history is taken in first (P2@1 as it was), then P2@2.
    wxTEST_DIALOG(popup(file(frm->floppy, "P2"), 1, 1081), Box(wxYES));
    std::vector<zov::Revision> revs = history_of(hd, "P2");
    ASSERT_EQ(revs.size(), 2u);
    EXPECT_EQ(revs[0].action, "übernommen");
    EXPECT_EQ(revs[1].action, "Kopieren nach HD");
    EXPECT_EQ(revs[1].user, zov::history_user());
    EXPECT_NE(revs[1].source.find("Diskette"), std::string::npos) << revs[1].source;

    std::vector<std::string> rows;
    std::string compared;
    wxTEST_DIALOG(popup(file(frm->hd, "P2"), 2, Project2Frm::ID_POPUP_VERSIONEN_1306),
                  Versions(&rows, &compared));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 5), "P2@1|");
    EXPECT_NE(rows[1].find("|" + zov::history_user() + "|"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("Kopieren nach HD"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[2], "after restore: 3");
    EXPECT_EQ(compared, "differ");
    // Restored: the HD store holds the first bytes again, as the third revision.
    revs = history_of(hd, "P2");
    ASSERT_EQ(revs.size(), 3u);
    EXPECT_EQ(revs[2].action, "Wiederherstellen");
    EXPECT_EQ(revs[2].source, "P2@1");
    zov::Container c;
    ASSERT_EQ(zov::load_container(hd, c), zov::ContainerError::None);
    for (const auto& e : c.entries)
        if (e.name == "P2") EXPECT_EQ(e.data, rec("P2 ALT\n"));
    // Opened: the first revision's text, read-only.
    EXPECT_EQ(frm->txt_edit->GetValue(), wxString("P2 ALT\n"));
    EXPECT_FALSE(frm->txt_edit->IsEditable());
    EXPECT_TRUE(frm->GetTitle().Contains(U("schreibgeschützt")));

    // A delete is a revision too: four, all with the user.
    wxTEST_DIALOG(popup(file(frm->hd, "P2"), 2, ID_POPUP_LOESCHEN_1076), Box(wxYES));
    revs = history_of(hd, "P2");
    ASSERT_EQ(revs.size(), 4u);
    EXPECT_TRUE(revs[3].deleted());
    EXPECT_EQ(revs[3].action, "Löschen");
    for (const auto& r : revs) EXPECT_EQ(r.user, zov::history_user());
    // The next document is editable again.
    send(frm, 1080 /* nothing chosen: no effect */);
    popup(file(frm->hd, "H1"), 2, 1080);
    EXPECT_TRUE(frm->txt_edit->IsEditable());
}

// The review list: exactly the changed, new and missing programs (and the same one), in the
// floppy store's order, then the HD's; "In HD übernehmen" takes the changed one.
struct Review : public wxExpectModalBase<ReviewDLG, Review> {
    std::vector<std::string>* rows;
    explicit Review(std::vector<std::string>* rows) : rows(rows) {}
    int OnInvoked(ReviewDLG* d) const override {
        for (const zov::ReviewRow& r : d->rows) rows->push_back(r.name + "=" + zov::review_word(r.kind));
        for (long i = 0; i < static_cast<long>(d->rows.size()); ++i)
            if (d->rows[static_cast<size_t>(i)].name == "P2") d->select(i);
        EXPECT_TRUE(d->bt_compare->IsEnabled());
        d->take();
        EXPECT_EQ(zov::review_word(d->rows[static_cast<size_t>(d->selected())].kind), std::string("gleich"));
        d->cb_show->SetValue(false);
        return wxID_CANCEL;
    }
};

TEST_F(HistoryGui, ReviewAfterReadingADiskShowsChangedNewAndMissingAndTakesOver) {
    const std::string hd = dir + "/hd.prj", img = dir + "/disk.img";
    const std::vector<unsigned char> same = zovtest::pattern(256, 1), old2 = zovtest::pattern(256, 2),
                                     new2 = zovtest::pattern(256, 3), n1 = zovtest::pattern(128, 4);
    writestore(hd, {{"MISS", 1, zovtest::pattern(128, 5)}, {"P2", 1, old2}, {"SAME", 1, same}});
    zov::MemoryDevice d = zovtest::formatted_disk(2);
    ASSERT_EQ(zov::WriteStatus::Ok,
              zov::write_disk(d, 2,
                              {zov::WriteFile{"SAME", 1, same}, zov::WriteFile{"P2", 1, new2},
                               zov::WriteFile{"N1", 1, n1}})
                  .status);
    zovtest::spit(img, d.bytes);
    setconfig("drive", "x");
    setconfig("virtuellpath", wxString::FromUTF8(img.c_str()));
    setconfig("1.44MB", "x");
    setconfig("Abgleich", 1L);
    CFloppyDisk::CloseFloppyDisk();
    makeframe();
    std::vector<std::string> rows;
    wxTEST_DIALOG(send(frm, ID_MNU_DISKETTEEINLESEN_1007), Review(&rows));
    EXPECT_EQ(rows, (std::vector<std::string>{"N1=neu", "P2=verschieden", "SAME=gleich",
                                              "MISS=nicht auf der Diskette"}));
    // The floppy store is filled as always.
    EXPECT_EQ(frm->flpprj->getDatenanz(), 3);
    // Taken over: P2 holds the disk's bytes, its revision names the disk.
    std::vector<zov::Revision> revs = history_of(hd, "P2");
    ASSERT_EQ(revs.size(), 2u);
    EXPECT_EQ(revs[1].action, "In HD übernehmen");
    EXPECT_EQ(revs[1].source.rfind("Diskette", 0), 0u) << revs[1].source;
    zov::Container c;
    ASSERT_EQ(zov::load_container(hd, c), zov::ContainerError::None);
    for (const auto& e : c.entries)
        if (e.name == "P2") EXPECT_EQ(e.data, new2);
    // Unticked: the next read shows no list (an unexpected dialog would fail the test).
    send(frm, ID_MNU_DISKETTEEINLESEN_1007);
    EXPECT_EQ(frm->settings->ReadLong("Abgleich", 1), 0);
    CFloppyDisk::CloseFloppyDisk();
}

}  // namespace
