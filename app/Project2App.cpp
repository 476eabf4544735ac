/*
 * Starts the program by preparing the process first, then creating and showing its main window.
 */
#include "app/Project2App.h"
#include "app/Project2Frm.h"
#include "app/startup.h"

IMPLEMENT_APP(Project2FrmApp)

bool Project2FrmApp::OnInit() {
    zov_prepare_process();
    Project2Frm* frame = new Project2Frm(NULL);
    SetTopWindow(frame);
    frame->Show();
    return true;
}

int Project2FrmApp::OnExit() { return 0; }
