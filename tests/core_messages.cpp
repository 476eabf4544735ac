// The table of German messages: a text for every code, parameters, singulars, and names put in
// by the caller's own conversion (also inside nested problems and lists).
#include <gtest/gtest.h>

#include <string>

#include "app/messages.h"
#include "app/strutil.h"
#include "disk/check.h"
#include "disk/verify.h"
#include "disk/writer.h"
#include "project/namerule.h"

namespace {

using zov::Arg;
using zov::Msg;
using zov::Problem;

TEST(Messages, EveryCodeHasItsOwnRow) {
    // A row out of order would give one code another's text; the lookup refuses it (empty text).
    for (int i = 0; i < static_cast<int>(Msg::Count_); ++i)
        EXPECT_STRNE(zov::message_format(static_cast<Msg>(i)), "") << "code " << i;
    EXPECT_EQ(zov::message(Problem()), "");
}

TEST(Messages, ParametersAndSingulars) {
    struct Case {
        Problem p;
        std::string text;
    };
    const auto entries = [](long long n) {
        return Arg::nested(Problem(Msg::CountIndexEntries, {Arg::num(n)}));
    };
    const Case cases[] = {
        {Problem(Msg::NameTooLong, {Arg::num(12)}), "Der Name ist zu lang! (12 Zeichen)"},
        {Problem(Msg::CheckRunNotAdjacent, {Arg::num(77), Arg::num(3), Arg::name("BIG"), Arg::num(1)}),
         "Sektor 77, Eintrag 3 (BIG): setzt die Datei des vorigen Eintrags fort, aber 1 leerer Eintrag liegt "
         "dazwischen"},
        {Problem(Msg::CheckRunNotAdjacent, {Arg::num(77), Arg::num(3), Arg::name("BIG"), Arg::num(2)}),
         "Sektor 77, Eintrag 3 (BIG): setzt die Datei des vorigen Eintrags fort, aber 2 leere Einträge "
         "liegen "
         "dazwischen"},
        {Problem(Msg::ShortfallEntries, {Arg::name("A"), Arg::num(100), entries(1), Arg::num(0), entries(1)}),
         "A (100 Bytes) braucht 1 Indexeintrag, frei sind noch 0: es fehlen 1 Indexeintrag"},
        {Problem(Msg::CapacitySkipped,
                 {Arg::nested(Problem(Msg::CapacityFits, {Arg::num(3), Arg::num(704512)})), Arg::num(2)}),
         "passt, 3 % von 704512 Bytes belegt; 2 Programme über 18432 Bytes werden übersprungen"},
        {Problem(Msg::IoOther, {Arg::num(5), Arg::words("x")}), "Fehler 5 (x)"},
        // A missing parameter leaves its place empty instead of reading past the list.
        {Problem(Msg::NameTooLong), "Der Name ist zu lang! ( Zeichen)"},
    };
    for (const Case& c : cases) EXPECT_EQ(zov::message(c.p), c.text);
}

TEST(Messages, NamesGoInThroughTheCallersConversion) {
    const zov::NameText utf8 = [](const std::string& n) { return zov::latin1_to_utf8(n); };
    // A check problem naming two entries, and the name rule's problem nested in another.
    zov::DiskProblem twice;
    twice.kind = zov::DiskProblemKind::UnitUsedTwice;
    twice.index_sector = 77;
    twice.entry = 1;
    twice.name = "M\xDC";
    twice.unit = 10;
    twice.other_index_sector = 77;
    twice.other_entry = 0;
    twice.other_name = "\xC4";
    EXPECT_EQ(zov::disk_problem_text(twice),
              "Sektor 77, Eintrag 1 (M\xDC): Einheit 10 wird doppelt benutzt, auch von Sektor 77, Eintrag 0 "
              "(\xC4)");
    EXPECT_EQ(
        zov::disk_problem_text(twice, utf8),
        "Sektor 77, Eintrag 1 (MÜ): Einheit 10 wird doppelt benutzt, auch von Sektor 77, Eintrag 0 (Ä)");

    zov::DiskProblem bad = twice;
    bad.kind = zov::DiskProblemKind::BadName;
    EXPECT_EQ(zov::disk_problem_text(bad, utf8),
              "Sektor 77, Eintrag 1 (MÜ): Name abgelehnt: Der Name enthält das Ungültige Zeichen \"Ü\"!");

    // Lists: the runs of a disk and the programs of a sector that read back wrong.
    EXPECT_EQ(zov::disk_runs_text({{"GR\xD6SSE", 3, 40000}, {"B", 2, 20000}}, utf8),
              "2 Dateien in mehreren Indexeinträgen (lange Programme): GRÖSSE (3 Einträge), B (2 Einträge)");
    zov::VerifyProblem v;
    v.sector = 120;
    v.programs = {"\xDC", "Index"};
    EXPECT_EQ(zov::describe(v, utf8), "Sektor 120 (Ü, Index): gelesen ungleich geschrieben");
    v.programs.clear();
    v.unreadable = true;
    EXPECT_EQ(zov::describe(v, utf8), "Sektor 120: nicht lesbar");
}

}  // namespace
