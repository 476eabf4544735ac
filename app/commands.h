#pragma once
// The window's command table: every menu item, tool button and entry of the tree's context menu
// is one row (app/commands.cpp), and nothing else makes them.
//
// - A row says where the command sits (a menu of the bar, a submenu in it, the tool bar, the
//   tree's context menu), its id, label, shortcut, help text (the tool tip of a button),
//   picture, handler and when it is enabled. Rows of one menu stand in the table in the order
//   the menu shows them.
// - CreateGUIControls builds the menu bar and the tool bar from the rows and binds each row's
//   handler to its id; update_enabled sets every row that has an `enabled` rule from the
//   window's state; tree_popup builds the context menus from the rows (a file item: the rows of
//   the tree popup whose `stores` include the item's store; the floppy and project items: the
//   rows of the disk and the project menu), their states from the same rules.
// - A shortcut ending in a space is shown beside the label but does not act ("F2 " of the
//   project menu's "Umbennen": F2 stays with the tree, which renames by itself).
// - Adding a command: add one row at the place where it is to appear, with a handler method of
//   Project2Frm (declared in app/Project2Frm.h, defined in the folder of its subsystem). Use an
//   existing `enabled` rule or add a function next to them in app/commands.cpp. A submenu is a
//   row of kind Submenu; its items name its id as their `parent`. A submenu filled at run time
//   (recent files, say) is a Submenu row without items: FindItem(id)->GetSubMenu() finds it.
#include <cstddef>

class Project2Frm;
class wxCommandEvent;

namespace zov_ui {

// Where a row sits: the five menus of the bar by their index, the tool bar, the tree's popup.
enum Place : int { Datei = 0, Bearbeiten = 1, Diskette = 2, Projekt = 3, Extras = 4, Toolbar = 5, TreePopup = 6 };
enum Kind : int { Item, Submenu, Separator };

// The state the `enabled` rules read.
struct CommandState {
    bool document = false;       // a document is open
    bool project = false;        // a project is open
    bool project_named = false;  // the open project was saved under a name since it was opened
    bool project_file = false;   // the open project has a file (opened from one or saved)
    char store = 0;              // tree popup: the file item's store (1 floppy, 2 HD, 3 project)
};

using Handler = void (Project2Frm::*)(wxCommandEvent&);
using Rule = bool (*)(const CommandState&);

// Stores of a tree-popup row (bits): the file items of which stores show it.
enum : unsigned { FloppyFiles = 1, HdFiles = 2, ProjectFiles = 4, AllFiles = 7 };

struct Command {
    Place place;
    int parent;           // id of the Submenu row it sits in; 0 at the top of its place
    Kind kind;
    int id;               // 0 for a separator
    const char* label;    // UTF-8, with its mnemonic; empty for tool buttons
    const char* key;      // shortcut shown after a tab, or null
    const char* help;     // UTF-8 help text of the status bar; a button's tool tip
    const char* picture;  // art id; alternatives separated by '|' (the first the theme has); null for none
    Handler handler;      // null for submenus and separators
    Rule enabled;         // null: always enabled
    unsigned stores;      // tree popup only
};

const Command* commands(size_t* count);

}  // namespace zov_ui
