// Which menu items and tool buttons are enabled, derived from the window's state in one place.
//
// - A document is open: "Speichern", "Speichern unter", "Schliessen" and "Eigenschaften" of the
//   file menu and the save button.
// - A project is open: "Speichern unter", "auf Diskette speichern", "Schliessen", the "Datei"
//   submenu and "Eigenschaften" of the project menu, and the button that writes it to a disk.
// - The open project was saved under a name since it was opened: the project menu's "Speichern".
// Every other item and button is always enabled.
#include "app/Project2Frm.h"

void Project2Frm::update_enabled() {
    const bool document = filetyp != FileClosed;
    const bool project = prj != NULL;
    if (WxMenuBar1) {
        for (int id : {ID_MNU_SPEICHERN_1015, ID_MNU_SPEICHERNUNTER_1016, ID_MNU_SCHLIESSEN_1019,
                       ID_MNU_EIGENSCHAFTEN_1025})
            WxMenuBar1->Enable(id, document);
        for (int id : {ID_MNU_PRJ_SPEICHERNUNTER_1048, ID_MNU_PRJ_AUFDISKETTE_1049,
                       ID_MNU_PRJ_SCHLIESSEN_1050, ID_MNU_PRJ_DATEI_1052, ID_MNU_PRJ_EIGENSCHAFTEN_1054})
            WxMenuBar1->Enable(id, project);
        WxMenuBar1->Enable(ID_MNU_PRJ_SPEICHERN_1047, project && prj_named);
    }
    if (WxToolBar1) {
        WxToolBar1->EnableTool(ID_TBT_SAVE, document);
        WxToolBar1->EnableTool(ID_WXTOOLBUTTON7, project);
    }
    update_title();
}
