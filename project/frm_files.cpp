// File commands between the stores: copy, delete, rename, add the document to the project.
#include "app/Project2Frm.h"

void Project2Frm::copyprjfile(Projekt_files*, wxTreeItemId, Projekt_files*, wxTreeItemId) { ZXTRACE(); }
void Project2Frm::prj_remfile() { ZXTRACE(); }
void Project2Frm::prj_renfile() { ZXTRACE(); }
void Project2Frm::Mnuhinzufgen1055Click(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::Mnuffnen1080Click(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::Mnulschen1076Click(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::Mnuumbennen1079Click(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::Mnuhd1081Click(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::Mnuprojekt1082Click(wxCommandEvent&) { ZXTRACE(); }
