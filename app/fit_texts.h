#pragma once
// Dialogs whose controls sit at fixed pixel positions were laid out for their German texts. A
// translated text may need more room: grow_to_fit_texts() makes each static text, check box,
// radio button and button at least as wide as its text needs; the controls to its right on the
// same row move right by as much, static boxes around grown or moved controls widen, and the
// dialog's client area grows to hold everything. Controls whose text already fits stay exactly
// where they are, so a dialog whose texts all fit is not changed at all. Call it once the
// dialog's controls and texts are set (before it is centred).
class wxWindow;

void grow_to_fit_texts(wxWindow* dialog);
