/*
 * Turns a problem's code and parameters into one finished text. The code picks a row of a constant
 * table, the row's counting parameter picks singular or plural, the German format is translated as
 * a whole, and then its placeholders are filled from left to right. A parameter can itself hold
 * problems, so message() and arg_text() call each other down to the innermost one, handing on the
 * same name converter. The static Arg functions build the parameters, each setting the kind
 * together with the field that arg_text() reads for it.
 */
#include "app/messages.h"

#include "app/i18n_mark.h"

#include <cstddef>

namespace zov {

namespace {

// One row of the table: the text, its singular (or nullptr) and which parameter counts.
struct Row {
    // Repeats the row's own place in the table, so that row_of() can tell when a row stands where
    // another code belongs.
    Msg code;
    // Holds the German text untranslated, in the plural where there is a choice; translating at
    // each use lets a later use_language() take effect without rebuilding the table.
    const char* text;
    const char* singular = nullptr;
    int counted = 0;  // 1-based parameter whose value 1 takes the singular
};

// The German texts, one row per code in the order of `Msg`; each is translated where it is
// used. "{N}" is the N-th parameter and stays in the translation.
const Row kTable[] = {
    {Msg::NameEmpty, N_("Der Name muss mindestens ein Zeichen lang sein!")},
    {Msg::NameTooLong, N_("Der Name ist zu lang! ({1} Zeichen)")},
    {Msg::NameBadChar, N_("Der Name enthält das Ungültige Zeichen \"{1}\"!")},

    {Msg::CheckBootUnreadable, N_("Sektor 0 (Bootsektor) kann nicht gelesen werden")},
    {Msg::CheckNotZovDisk, N_("Bootsektor: keine Zov Diskette (\"ZOV\" fehlt)")},
    {Msg::CheckSizeDisagrees,
     N_("Bootsektor: die Diskette ist als {1} formatiert ({2} Bytes), das Image hat aber {3} Bytes ({4})")},
    {Msg::CheckSizeDisagreesOdd,
     N_("Bootsektor: die Diskette ist als {1} formatiert ({2} Bytes), das Image hat aber {3} Bytes")},
    {Msg::CheckIndexUnreadable, N_("Indexsektor {1}: kann nicht gelesen werden")},
    {Msg::CheckBadName, N_("Sektor {1}, Eintrag {2} ({3}): Name abgelehnt: {4}")},
    {Msg::CheckUnitOutsideMap,
     N_("Sektor {1}, Eintrag {2} ({3}): Einheit {4} liegt ausserhalb der Adresstabelle ({5}..{6})")},
    {Msg::CheckUnitAfterGap,
     N_("Sektor {1}, Eintrag {2} ({3}): Einheit {4} in Platz {5} folgt auf einen leeren Platz und wird nicht "
        "gelesen")},
    {Msg::CheckUnitUsedTwice,
     N_("Sektor {1}, Eintrag {2} ({3}): Einheit {4} wird doppelt benutzt, auch von Sektor {5}, Eintrag {6} "
        "({7})")},
    {Msg::CheckTooManyRecords,
     N_("Sektor {1}, Eintrag {2} ({3}): Satzanzahl {4} ist zu gross für {5} Einheiten (höchstens {6})")},
    {Msg::CheckTypeChangesInRun,
     N_("Sektor {1}, Eintrag {2} ({3}): gehört zur Datei des vorigen Eintrags, hat aber einen anderen Typ")},
    {Msg::CheckNameTwice,
     N_("Sektor {1}, Eintrag {2} ({3}): Name kommt mehrfach vor, zuerst bei Sektor {4}, Eintrag {5} ({6})")},
    {Msg::CheckDataSectorUnreadable, N_("Datei {1}: Sektor {2} kann nicht gelesen werden")},
    {Msg::CheckRunPartNotWhole, N_("Sektor {1}, Eintrag {2} ({3}): ist nicht der letzte Eintrag der Datei, "
                                   "hält aber nur {4} Sätze in {5} "
                                   "Einheiten "
                                   "(ein Eintrag vor einem weiteren hält 128 Sätze in 8 Einheiten)")},
    {Msg::CheckRunNotAdjacent,
     N_("Sektor {1}, Eintrag {2} ({3}): setzt die Datei des vorigen Eintrags fort, aber {4} leere Einträge "
        "liegen dazwischen"),
     N_("Sektor {1}, Eintrag {2} ({3}): setzt die Datei des vorigen Eintrags fort, aber {4} leerer Eintrag "
        "liegt dazwischen"),
     4},
    {Msg::CheckRuns, N_("{1} Dateien in mehreren Indexeinträgen (lange Programme): {2}"),
     N_("{1} Datei in mehreren Indexeinträgen (lange Programme): {2}"), 1},
    {Msg::CheckRun, N_("{1} ({2} Einträge)")},

    {Msg::ReadUnknownUnit, N_("Datei {1}: Einheit {2} liegt ausserhalb der Adresstabelle")},
    {Msg::ReadBadSector, N_("Datei {1}: Sektor {2} kann nicht gelesen werden")},
    {Msg::ReadBadIndexSector, N_("Indexsektor {1} kann nicht gelesen werden")},
    {Msg::ReadUnknownUnitAtEntry, N_("Datei \"{1}\", Eintrag {2}: Adresse {3} unbekannt")},
    {Msg::ReadBadSectorAtEntry, N_("Datei \"{1}\", Eintrag {2}: Sektor {3} defekt")},

    {Msg::VerifyDiffers, N_("Sektor {1} ({2}): gelesen ungleich geschrieben")},
    {Msg::VerifyDiffersNoOwner, N_("Sektor {1}: gelesen ungleich geschrieben")},
    {Msg::VerifyUnreadable, N_("Sektor {1} ({2}): nicht lesbar")},
    {Msg::VerifyUnreadableNoOwner, N_("Sektor {1}: nicht lesbar")},
    {Msg::VerifiedAll, N_("Überprüft: {1} geschriebene Sektoren zurückgelesen, alle gleich."),
     N_("Überprüft: {1} geschriebener Sektor zurückgelesen, gleich."), 1},

    {Msg::CountIndexEntries, N_("{1} Indexeinträge"), N_("{1} Indexeintrag"), 1},
    {Msg::ShortfallUnits,
     N_("{1} ({2} Bytes) braucht {3} Einheiten, frei sind noch {4}: es fehlen {5} Einheiten ({6} Bytes)")},
    {Msg::ShortfallEntries, N_("{1} ({2} Bytes) braucht {3}, frei sind noch {4}: es fehlen {5}")},
    {Msg::ShortfallBoth, N_("{1} ({2} Bytes) braucht {3} Einheiten, frei sind noch {4}, und {5}, frei sind "
                            "noch {6}: es fehlen {7} "
                            "Einheiten "
                            "({8} Bytes) und {9}")},
    {Msg::CapacityFits, N_("passt, {1} % von {2} Bytes belegt")},
    {Msg::CapacityShortUnits, N_("passt nicht, es fehlen {1} Einheiten ({2} Bytes)")},
    {Msg::CapacityShortEntries, N_("passt nicht, es fehlen {1} Indexeinträge")},
    {Msg::CapacityShortBoth, N_("passt nicht, es fehlen {1} Einheiten ({2} Bytes) und {3} Indexeinträge")},
    {Msg::CapacityShort, N_("passt nicht, es fehlen Einheiten")},
    {Msg::CapacitySkipped, N_("{1}; {2} Programme über 18432 Bytes werden übersprungen"),
     N_("{1}; {2} Programm über 18432 Bytes wird übersprungen"), 2},

    {Msg::FileNotWritable,
     N_("Datei darf nicht geändert werden (schreibgeschützt oder von einem anderen Benutzer): {1}")},
    {Msg::FileCannotOpen, N_("Datei kann nicht geöffnet werden: {1}")},
    {Msg::FileCouldNotOpen, N_("Datei konnte nicht geöffnet werden: {1}")},
    {Msg::FileNotRegular, N_("ist keine normale Datei")},
    {Msg::FileNotRegularKind, N_("keine normale Datei (Gerät, FIFO oder Socket)")},
    {Msg::FileBusy, N_("Datei wird gerade von einem anderen Programm benutzt")},
    {Msg::FileCannotLock, N_("Datei kann nicht gesperrt werden: {1}")},
    {Msg::FileCouldNotRead, N_("Datei konnte nicht gelesen werden: {1}")},
    {Msg::FileTooBig, N_("Datei ist zu gross ({1} Bytes, höchstens {2})")},
    {Msg::FileGrows, N_("Datei ist zu gross (sie wächst beim Lesen)")},
    {Msg::FileCouldNotCreate, N_("Datei konnte nicht angelegt werden: {1}")},
    {Msg::FileNotOpen, N_("Datei ist nicht geöffnet: {1}")},
    {Msg::FileCouldNotWrite, N_("Datei konnte nicht geschrieben werden: {1}")},
    {Msg::FileCreatedMeanwhile, N_("Datei wurde gerade von einem anderen Programm angelegt")},
    {Msg::FileCouldNotReplace, N_("Datei konnte nicht ersetzt werden: {1}")},
    {Msg::FileUnreadable, N_("Datei kann nicht gelesen werden")},

    {Msg::StoreChangedMeanwhile, N_("Die Datei wurde von einem anderen Programm verändert")},
    {Msg::StoreUnreadable, N_("Die Datei kann nicht gelesen werden")},
    {Msg::StoreProgramTooBig, N_("Programm ist zu groß (mehr als 64 MB)")},
    {Msg::StoreTooBig, N_("Projekt ist zu groß (mehr als 2 GB)")},
    {Msg::StoreWrongLength, N_("Projektdatei hat nicht die erwartete Länge")},

    {Msg::IoNoSpace, N_("kein Platz mehr auf dem Datenträger")},
    {Msg::IoNoPermission, N_("keine Berechtigung")},
    {Msg::IoReadOnlyMedium, N_("Datenträger ist schreibgeschützt")},
    {Msg::IoNotFound, N_("Datei oder Verzeichnis nicht gefunden")},
    {Msg::IoNotADirectory, N_("ein Teil des Pfades ist kein Verzeichnis")},
    {Msg::IoIsADirectory, N_("ist ein Verzeichnis")},
    {Msg::IoNameTooLong, N_("Pfad ist zu lang")},
    {Msg::IoInputOutput, N_("Ein-/Ausgabefehler")},
    {Msg::IoBusy, N_("Gerät oder Datei ist belegt")},
    {Msg::IoOther, N_("Fehler {1} ({2})")},

    {Msg::SafetySaved, N_("Sicherung gespeichert: {1}")},
    {Msg::SafetyEmpty, N_("Keine Sicherung: die Diskette enthält keine Programme.")},
    {Msg::SafetyNotZov, N_("Keine Sicherung: keine Zov-Diskette.")},
    {Msg::SafetyUnreadable, N_("Keine Sicherung: die Diskette kann nicht gelesen werden.")},
    {Msg::SafetyCancelled, N_("Keine Sicherung: abgebrochen.")},
    {Msg::SafetyFailed, N_("Sicherung fehlgeschlagen: {1}")},

    {Msg::ImageFileWriteFailed, N_("Die Datei kann nicht geschrieben werden: {1}")},
    {Msg::ImageTargetNotRegular, N_("Das Ziel ist keine normale Datei.")},
    {Msg::ImageFileCreateFailed, N_("Die Datei kann nicht angelegt werden: {1}")},
    {Msg::ImageWriteFailed, N_("Das Image kann nicht geschrieben werden: {1}")},
    {Msg::ImageBusy, N_("Das Image wird von einem anderen Programm benutzt.")},
};

// Compares the number of rows only. A missing or surplus row stops the build, but two swapped rows
// still pass, and row_of() catches those at run time.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(Msg::Count_),
              "one row per message code");

// Finds the row by using the code as index, with no search. Null comes back for Count_, which a
// default Problem carries, for a value beyond it, and for a row out of order, so a misplaced row
// yields no text instead of a wrong one.
const Row* row_of(Msg code) {
    const size_t i = static_cast<size_t>(code);
    if (i >= static_cast<size_t>(Msg::Count_) || kTable[i].code != code) return nullptr;
    return &kTable[i];
}

// Gives one parameter as text. Only Name and Names go through name_text themselves; numbers and
// words are put in unchanged, so words must already be in the encoding of the output.
std::string arg_text(const Arg& a, const NameText& name_text) {
    const auto shown = [&](const std::string& s) { return name_text ? name_text(s) : s; };
    switch (a.kind) {
        case Arg::Kind::Number:
            return std::to_string(a.number);
        case Arg::Kind::Text:
            return a.text;
        case Arg::Kind::Name:
            return shown(a.text);
        case Arg::Kind::Names: {
            std::string t;
            for (size_t i = 0; i < a.names.size(); ++i) t += (i ? ", " : "") + shown(a.names[i]);
            return t;
        }
        case Arg::Kind::List: {
            std::string t;
            // Each nested problem chooses its own singular or plural and its own translation. With
            // CountIndexEntries as a parameter of ShortfallEntries, a count of 1 gives "1
            // Indexeintrag" and 3 gives "3 Indexeinträge" inside the outer sentence.
            for (size_t i = 0; i < a.list.size(); ++i) t += (i ? ", " : "") + message(a.list[i], name_text);
            return t;
        }
    }
    return "";
}

}  // namespace

// The only kind that can choose the singular: message() compares number with 1 and ignores digits
// passed as words.
Arg Arg::num(long long n) {
    Arg a;
    a.kind = Kind::Number;
    a.number = n;
    return a;
}

Arg Arg::words(std::string s) {
    Arg a;
    a.kind = Kind::Text;
    a.text = std::move(s);
    return a;
}

// Fills the same field as words(); only the kind makes arg_text() pass it through the name
// converter, so raw bytes from a disk or store belong here.
Arg Arg::name(std::string s) {
    Arg a;
    a.kind = Kind::Name;
    a.text = std::move(s);
    return a;
}

Arg Arg::name_list(std::vector<std::string> v) {
    Arg a;
    a.kind = Kind::Names;
    a.names = std::move(v);
    return a;
}

// Problem is still incomplete inside Arg in the header, so this body has to stand after both
// types. A single problem is kept as a list of one, which arg_text() prints without a separator.
Arg Arg::nested(Problem p) {
    Arg a;
    a.kind = Kind::List;
    a.list.push_back(std::move(p));
    return a;
}

Arg Arg::nested_list(std::vector<Problem> v) {
    Arg a;
    a.kind = Kind::List;
    a.list = std::move(v);
    return a;
}

// Gives the format with its placeholders still in it, and never the singular. The pointer belongs
// to the table or to gettext, so callers must not free it.
const char* message_format(Msg code) {
    const Row* r = row_of(code);
    return r ? tr(r->text) : "";
}

std::string message(const Problem& p, const NameText& name_text) {
    const Row* r = row_of(p.code);
    if (!r) return "";
    const char* format = r->text;
    // counted starts at 1 while args starts at 0, hence the size check here and the minus 1 below.
    // If the problem brings too few parameters, the plural stands.
    if (r->singular && r->counted > 0 && static_cast<size_t>(r->counted) <= p.args.size()) {
        const Arg& c = p.args[static_cast<size_t>(r->counted) - 1];
        // For CheckRuns counted is 1, so a 1 in args[0] takes the text with "Datei"; 0 and 2 both
        // keep the one with "Dateien".
        if (c.kind == Arg::Kind::Number && c.number == 1) format = r->singular;
    }
    // Singular and plural are chosen as German counts (one, else many), which is English's rule
    // too; then the chosen text is translated as a whole.
    format = tr(format);
    // "{N}" is the N-th parameter; anything else stands as it is.
    std::string out;
    // Runs over the format only. Inserted text goes straight to out and is not scanned again, so a
    // name that contains "{2}" appears as it is. Copying byte by byte keeps umlauts whole, as no
    // byte of a multi-byte UTF-8 character equals a brace or a digit.
    for (const char* s = format; *s;) {
        // The first digit must be 1 to 9, so "{0}" and "{}" are plain text. Reading s[1] is
        // allowed even at the last character, because the closing zero byte is there and fails the
        // test.
        if (*s == '{' && s[1] >= '1' && s[1] <= '9') {
            size_t n = 0;
            const char* d = s + 1;
            while (*d >= '0' && *d <= '9') n = n * 10 + static_cast<size_t>(*d++ - '0');
            // In "{12}" the loop builds 1, then 12, and d stops at the closing brace. Without that
            // brace nothing is taken, and the opening one is copied below like any other
            // character.
            if (*d == '}') {
                // A placeholder with no parameter is dropped, not shown: "{3}" with two parameters
                // adds nothing.
                if (n <= p.args.size()) out += arg_text(p.args[n - 1], name_text);
                s = d + 1;
                continue;
            }
        }
        out += *s++;
    }
    return out;
}

}  // namespace zov
