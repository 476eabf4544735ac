// The main window's event table and the handlers that only pass a command on.
#include "app/Project2Frm.h"
#include "editor/highlight.h"

// Routes the main window's tree, text, splitter, find, close and size events to their handlers,
// and turns menu and tool bar commands into calls of the operations that do the work. The part
// with state of its own is undo: edittext reports changes of the text control to undo_history,
// undo_record() closes what has gathered there into a step, and undo_step() plays a step back into
// the control. undo_attach() has to run first, since without its two objects the other undo
// functions record and restore nothing. undo_depth holds a group of changes together as one step,
// and undo_restoring keeps a replay out of the history.
BEGIN_EVENT_TABLE(Project2Frm, wxFrame)
// Menu items, tool buttons and context-menu entries are bound from the command table
// (app/commands.cpp); here are the other events.
EVT_TREE_ITEM_ACTIVATED(ID_FILETREE, Project2Frm::open_from_tree)
EVT_TREE_ITEM_RIGHT_CLICK(ID_FILETREE, Project2Frm::tree_rightclick)
EVT_TREE_KEY_DOWN(ID_FILETREE, Project2Frm::tree_keydown)
EVT_TREE_BEGIN_LABEL_EDIT(ID_FILETREE, Project2Frm::tree_change)
EVT_TREE_END_LABEL_EDIT(ID_FILETREE, Project2Frm::tree_changed)
EVT_TEXT_ENTER(ID_TXT_EDIT, Project2Frm::text_edit_change)
EVT_TEXT(ID_TXT_EDIT, Project2Frm::txt_edit_updated)
EVT_SPLITTER_SASH_POS_CHANGED(ID_MAINSPLITTER, Project2Frm::mainsplitter_change)
EVT_FIND_CLOSE(wxID_ANY, Project2Frm::search_replace_close)
EVT_FIND(wxID_ANY, Project2Frm::search_replace_search)
EVT_FIND_NEXT(wxID_ANY, Project2Frm::search_replace_search_continue)
EVT_FIND_REPLACE(wxID_ANY, Project2Frm::search_replace_replace)
EVT_FIND_REPLACE_ALL(wxID_ANY, Project2Frm::search_replace_all)
EVT_CLOSE(Project2Frm::Project2FrmClose)
EVT_SIZE(Project2Frm::Project2FrmSize)
END_EVENT_TABLE()

// Only forward; the operation writes its own trace line.
void Project2Frm::Mnuprogramm1084Click(wxCommandEvent&) { new_file(2); }
void Project2Frm::Mnuunterprogrammctrlshiftn1083Click(wxCommandEvent&) { new_file(3); }
void Project2Frm::Mnuneu1043Click(wxCommandEvent&) { new_prj(); }

void Project2Frm::tbt_newClick(wxCommandEvent&) {
    ZXTRACE();
    new_file(1);
}
void Project2Frm::open_zov_file(wxCommandEvent&) {
    ZXTRACE();
    _open_zov_file();
}
void Project2Frm::file_save(wxCommandEvent&) {
    ZXTRACE();
    // An empty name leaves nothing to save to, so the command becomes "save as".
    if (filename[0])
        _file_save(NULL);
    else
        _file_save_as();
}
void Project2Frm::file_save_as(wxCommandEvent&) {
    ZXTRACE();
    _file_save_as();
}
// Here the underscore marks the handler and close_file() is the operation; with _file_save_as()
// and _open_zov_file() it is the other way round.
void Project2Frm::_close_file(wxCommandEvent&) {
    ZXTRACE();
    close_file();
}
void Project2Frm::Mnueigenschaftenctrle1025Click(wxCommandEvent&) {
    ZXTRACE();
    filesettings();
}
void Project2Frm::Mnubeenden1031Click(wxCommandEvent&) {
    ZXTRACE();
    endprogramm();
}
void Project2Frm::Mnurckgngictrlz1075Click(wxCommandEvent&) {
    ZXTRACE();
    // The control's own undo goes first; the history is used only once the control has nothing
    // left to take back.
    if (txt_edit->CanUndo())
        txt_edit->Undo();
    else
        undo_step(false);
}
void Project2Frm::Mnuwiederherstellen1076Click(wxCommandEvent&) {
    ZXTRACE();
    if (txt_edit->CanRedo())
        txt_edit->Redo();
    else
        undo_step(true);
}

// The history is created before the EditorText because the callback uses undo_history without a
// null check. Calling this again starts with an empty history.
void Project2Frm::undo_attach() {
    undo_history.reset(new zov::EditHistory);
    edittext.reset(new EditorText(txt_edit));
    edittext->on_edit = [this](long pos, std::string removed, std::string inserted) {
        if (!undo_restoring) undo_history->record(pos, std::move(removed), std::move(inserted));
    };
}

// The sync comes first so that changes it still reports land in the old history and are cleared
// with it, instead of opening the new one.
void Project2Frm::undo_reset() {
    if (edittext) edittext->sync();
    if (undo_history) undo_history->reset();
}

// The sync runs even inside a group or a replay; only closing the step is held back then.
void Project2Frm::undo_record() {
    if (edittext) edittext->sync();
    if (!undo_history || undo_restoring || undo_depth > 0) return;
    undo_history->close_step();
}

void Project2Frm::undo_begin() {
    // What was changed before belongs to a step of its own.
    if (undo_depth++ == 0) undo_record();
}

// The depth is lowered before undo_record() runs, which closes nothing at a depth above 0. With
// two nested groups the first end goes from 2 to 1 and closes nothing, the second from 1 to 0 and
// closes the step. An end without a begin leaves the depth at 0.
void Project2Frm::undo_end() {
    if (undo_depth > 0 && --undo_depth == 0) undo_record();
}

void Project2Frm::undo_step(bool redo) {
    if (!undo_history || !edittext) return;
    // Changes not yet closed (the program's own lines, say) are a step of their own.
    undo_record();
    // Null means there is no step in that direction, and the text stays as it is.
    const std::vector<zov::TextEdit>* step = redo ? undo_history->redo() : undo_history->undo();
    if (!step) return;
    undo_restoring = true;  // the text events mark the document changed, nothing is recorded
    const long p = edittext->revert(*step, redo);
    // Cleared right after the replay, as edits made while it is set never reach the history.
    undo_restoring = false;
    if (highlighter) highlighter->updateln();
    // The cursor goes to the first place where the text changed.
    if (p >= 0) {
        txt_edit->SetInsertionPoint(p);
        txt_edit->ShowPosition(p);
    }
}
void Project2Frm::Mnuaussschneidenctrlx1027Click(wxCommandEvent&) {
    ZXTRACE();
    cut();
}
void Project2Frm::Mnukopierenctrlc1032Click(wxCommandEvent&) {
    ZXTRACE();
    copy();
}
void Project2Frm::Mnueinfgen1033Click(wxCommandEvent&) {
    ZXTRACE();
    paste();
}
void Project2Frm::Mnusuchenctrlf1035Click(wxCommandEvent&) {
    ZXTRACE();
    search();
}
void Project2Frm::Mnusuchenersetztenctrlr1036Click(wxCommandEvent&) {
    ZXTRACE();
    search_replace();
}
void Project2Frm::Mnuallesauswhlen1038Click(wxCommandEvent&) {
    ZXTRACE();
    mark_all();
}
// The operation differs from this handler only by its trailing underscore.
void Project2Frm::read_floppy(wxCommandEvent&) {
    ZXTRACE();
    read_floppy_();
}
void Project2Frm::Mnudiskettealsprojektspeichern1039Click(wxCommandEvent&) {
    ZXTRACE();
    save_floppy_prj();
}
void Project2Frm::format(wxCommandEvent&) {
    ZXTRACE();
    format_zov();
}
void Project2Frm::Mnuffnen1045Click(wxCommandEvent&) {
    ZXTRACE();
    openprj(NULL);
}
void Project2Frm::Mnuspeichern1047Click(wxCommandEvent&) {
    ZXTRACE();
    save_prj();
}
void Project2Frm::Mnuspeichernunter1048Click(wxCommandEvent&) {
    ZXTRACE();
    save_prj_as();
}
void Project2Frm::Mnusubmenuitem361049Click(wxCommandEvent&) {
    ZXTRACE();
    prj2disk();
}
void Project2Frm::Mnuschliessen1050Click(wxCommandEvent&) {
    ZXTRACE();
    closeprj();
}
void Project2Frm::Mnulschen1056Click(wxCommandEvent&) {
    ZXTRACE();
    prj_remfile();
}
void Project2Frm::Mnuumbennen1057Click(wxCommandEvent&) {
    ZXTRACE();
    prj_renfile();
}
// Opens the project's settings; the similarly named Mnueigenschaftenctrle1025Click opens those of
// the file.
void Project2Frm::Mnueigenschaften1054Click(wxCommandEvent&) {
    ZXTRACE();
    prjsettings();
}
// This and the following tool buttons call the same operations as their menu handlers, so a change
// of behaviour belongs in the operation, or it must be made in both handlers.
void Project2Frm::WxToolButton1Click(wxCommandEvent&) {
    ZXTRACE();
    filesettings();
}
void Project2Frm::WxToolButton2Click(wxCommandEvent&) {
    ZXTRACE();
    cut();
}
void Project2Frm::WxToolButton3Click(wxCommandEvent&) {
    ZXTRACE();
    copy();
}
void Project2Frm::WxToolButton4Click(wxCommandEvent&) {
    ZXTRACE();
    paste();
}
void Project2Frm::WxToolButton5Click(wxCommandEvent&) {
    ZXTRACE();
    search();
}
void Project2Frm::WxToolButton6Click(wxCommandEvent&) {
    ZXTRACE();
    read_floppy_();
}
void Project2Frm::WxToolButton7Click(wxCommandEvent&) {
    ZXTRACE();
    prj2disk();
}
void Project2Frm::WxToolButton8Click(wxCommandEvent&) {
    ZXTRACE();
    new_prj();
}
void Project2Frm::WxToolButton9Click(wxCommandEvent&) {
    ZXTRACE();
    openprj(NULL);
}
