/*
 * Declares the application object whose two hooks begin and end the run.
 */
#pragma once
#include <wx/wx.h>

class Project2FrmApp : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;
};
