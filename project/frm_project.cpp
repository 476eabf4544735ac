// Project commands: the three stores' files, new, open, save, save as, close.
#include "app/Project2Frm.h"

void Project2Frm::load_floppy_prj() { ZXTRACE(); }
void Project2Frm::save_floppy_prj() { ZXTRACE(); }
void Project2Frm::new_prj() { ZXTRACE(); }
void Project2Frm::openprj(const char*) { ZXTRACE(); }
BOOL Project2Frm::save_prj() { ZXTRACE(); return 0; }
BOOL Project2Frm::save_prj_as() { ZXTRACE(); return 0; }
BOOL Project2Frm::closeprj()
{
    ZXTRACE();
    wxMenu* m = WxMenuBar1->GetMenu(3);
    const int ids[] = {ID_MNU_PRJ_SPEICHERN_1047, ID_MNU_PRJ_SPEICHERNUNTER_1048, ID_MNU_PRJ_AUFDISKETTE_1049,
                       ID_MNU_PRJ_SCHLIESSEN_1050, ID_MNU_PRJ_DATEI_1052, ID_MNU_PRJ_EIGENSCHAFTEN_1054};
    for (int id : ids) m->Enable(id, false);
    WxToolBar1->EnableTool(ID_WXTOOLBUTTON7, false);
    filetree->SetItemText(projekt, wxT("<kein Projekt>"));
    return 1;
}
void Project2Frm::_opened_prj() { ZXTRACE(); }
void Project2Frm::prjsettings() { ZXTRACE(); }
void Project2Frm::open_hd_store() { ZXTRACE(); }
