// Search, replace and the clipboard on the editor.
#include "app/Project2Frm.h"

void Project2Frm::copy() { ZXTRACE(); }
void Project2Frm::cut() { ZXTRACE(); }
void Project2Frm::paste() { ZXTRACE(); }
void Project2Frm::mark_all() { ZXTRACE(); }
void Project2Frm::search() { ZXTRACE(); }
void Project2Frm::search_replace() { ZXTRACE(); }
void Project2Frm::search_replace_search(wxFindDialogEvent&) { ZXTRACE(); }
void Project2Frm::search_replace_search_continue(wxFindDialogEvent&) { ZXTRACE(); }
void Project2Frm::search_replace_replace(wxFindDialogEvent&) { ZXTRACE(); }
void Project2Frm::search_replace_all(wxFindDialogEvent&) { ZXTRACE(); }
void Project2Frm::search_replace_close(wxFindDialogEvent&) { ZXTRACE(); }
void Project2Frm::search_replace_search_continue_(const char* findstr, int flag) { ZXTRACE(findstr, flag); }
int Project2Frm::s_search(const char* s, int start, BOOL case_sensitiv, BOOL forward)
{
    ZXTRACE(s, start, case_sensitiv, forward);
    return -1;
}
void Project2Frm::s_mark(int start, int len) { ZXTRACE(start, len); }
