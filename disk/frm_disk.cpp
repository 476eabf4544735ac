// Disk commands of the main window: drive resolution, recognition, reading, writing,
// formatting and images.
#include "app/Project2Frm.h"

int Project2Frm::getadress(int index, int& addr1, int& addr2, int& addr3, int& addr4, char floppy)
{
    ZXTRACE();
    (void)index; (void)addr1; (void)addr2; (void)addr3; (void)addr4; (void)floppy;
    return 0;
}
char Project2Frm::is_zov_floppy() { ZXTRACE(); return 0; }
BOOL Project2Frm::getFloppydrive(char* floppydisk, BOOL) { ZXTRACE(); floppydisk[0] = 0; return FALSE; }
void Project2Frm::read_floppy_() { ZXTRACE(); }
void Project2Frm::writesektor(int, int) { ZXTRACE(); }
void Project2Frm::addbin(const char*, int) { ZXTRACE(); }
void Project2Frm::prj2disk() { ZXTRACE(); }
void Project2Frm::format_zov() { ZXTRACE(); }
void Project2Frm::create_img(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::write_img(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::change_drive(wxCommandEvent&) { ZXTRACE(); }
