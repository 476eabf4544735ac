// The settings and about commands of the main window.
#include "app/Project2Frm.h"

void Project2Frm::Mnueinstellungen1072Click(wxCommandEvent&) { ZXTRACE(); }
void Project2Frm::Mnuinfo1074Click(wxCommandEvent&) { ZXTRACE(); }
