// Program files and the editor's document: open, new, save, save as, close.
#include "app/Project2Frm.h"

void Project2Frm::file_open(const char* name) { ZXTRACE(name); }
void Project2Frm::setfileende(char* bin, int* len) { ZXTRACE((void*)bin); (void)len; }
void Project2Frm::_file_save(const char*) { ZXTRACE(); }
void Project2Frm::new_file(int) { ZXTRACE(); }
BOOL Project2Frm::_open_zov_file() { ZXTRACE(); return 0; }
void Project2Frm::_opened_file() { ZXTRACE(); }
void Project2Frm::_file_save_as() { ZXTRACE(); }
BOOL Project2Frm::close_file() { ZXTRACE(); return 1; }
void Project2Frm::setfilename(const char* fname, const char* n)
{
    ZXTRACE();
    if (!fname) {
        filename[0] = 0;
        dateiname[0] = 0;
        return;
    }
    (void)n;
}
void Project2Frm::text_edit_change(wxCommandEvent& event) { ZXTRACE(); event.Skip(); }
void Project2Frm::txt_edit_updated(wxCommandEvent& event) { event.Skip(); }
void Project2Frm::filesettings() { ZXTRACE(); }
