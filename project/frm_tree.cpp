// The tree of stores: branches, opening, context menu, keys, renaming and the name rule.
#include "app/Project2Frm.h"

void Project2Frm::load_from_prj(Projekt_files*, wxTreeItemId) { ZXTRACE(); }
void Project2Frm::delfile(Projekt_files*, wxTreeItemId, wxTreeItemId) { ZXTRACE(); }
BOOL Project2Frm::controlname(const char* name) { ZXTRACE(name); return FALSE; }
void Project2Frm::strtoupper(char* name) { ZXTRACE(name); }
void Project2Frm::open_from_tree(wxTreeEvent&) { ZXTRACE(); }
void Project2Frm::tree_rightclick(wxTreeEvent&) { ZXTRACE(); }
void Project2Frm::tree_keydown(wxTreeEvent& event) { ZXTRACE(); event.Skip(); }
void Project2Frm::tree_change(wxTreeEvent& event) { ZXTRACE(); event.Veto(); }
void Project2Frm::tree_changed(wxTreeEvent&) { ZXTRACE(); }
