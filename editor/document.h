#pragma once
// The editor's document: where it came from, its program, the stamp of its file, whether the
// user changed it.
//
// - A location is a disk file (by its path; a new document has none yet), an entry of the
//   floppy store, of the HD store or of the open project (by its name there), or later a
//   revision of an archive. Code asks the location, never a string made from it.
// - filename() is the document's name as the window's `filename` field keeps it: the path of a
//   disk file, "prj:hdprj/NAME" and "prj:prj/NAME" for the HD store and the project, empty for
//   the floppy store and a new document; shown_path() is what the file properties show, the
//   same with "prj:flpprj/NAME" for the floppy store.
#include <string>

#include "app/fileio.h"
#include "editor/progfile.h"

namespace zov {

struct Location {
    enum class Kind { None, File, Floppy, Hd, Project, Revision };
    Kind kind = Kind::None;
    std::string path;      // File: the disk file ("" for a new document); Revision: the archive
    std::string name;      // a store entry's name; Revision: the entry's name in the archive
    std::string revision;  // Revision: which one

    static Location file(const std::string& path) { return {Kind::File, path, "", ""}; }
    static Location entry(Kind store, const std::string& name) { return {store, "", name, ""}; }

    bool is_store() const { return kind == Kind::Floppy || kind == Kind::Hd || kind == Kind::Project; }
    // Saving writes back here (a disk file with a path, an entry of the HD store or the project).
    bool can_save_in_place() const {
        return (kind == Kind::File && !path.empty()) || kind == Kind::Hd || kind == Kind::Project;
    }
    std::string filename() const {
        switch (kind) {
            case Kind::File:
                return path;
            case Kind::Hd:
                return "prj:hdprj/" + name;
            case Kind::Project:
                return "prj:prj/" + name;
            default:
                return std::string();
        }
    }
    std::string shown_path() const { return kind == Kind::Floppy ? "prj:flpprj/" + name : filename(); }
};

struct Document {
    Location where;
    Program program;  // as read; the text being edited lives in the editor
    FileStamp stamp;  // a disk file as it was read or last saved
    bool changed = false;
};

}  // namespace zov
