#pragma once
// The program editor's control: a Scintilla view (wxStyledTextCtrl) that lays out and styles only
// the lines it shows, with the text-control interface the window uses.
// - Positions everywhere outside this class are character offsets, as in a text control;
//   Scintilla counts bytes of UTF-8. The conversion lives here: while the text holds no
//   character beyond ASCII (the rule for part programs) both are the same and nothing is counted.
// - Every change of the text raises the text event (wxEVT_TEXT) as a text control does;
//   ChangeValue() raises none. Listeners of `on_edit` get each change with its place (a character
//   offset), the text taken away and the text put in (UTF-8), before the text event.
// - Styles 0 (plain), 1 (block number) and 2 (comment) are the highlighter's sets; GetStyle()
//   reports them as a text control reports its attributes (plain: no attributes of its own).
// - The control keeps no undo history of its own: the window's edit history makes the steps.
#include <wx/stc/stc.h>

#include <functional>
#include <string>
#include <vector>

class EditorCtrl : public wxStyledTextCtrl {
  public:
    EditorCtrl(wxWindow* parent, wxWindowID id, long style = 0, const wxString& name = wxT("txt_edit"));

    using EditListener =
        std::function<void(long pos, const std::string& removed, const std::string& inserted)>;
    // Adds a listener; returns its key for remove_listener().
    int add_listener(EditListener f);
    void remove_listener(int key);

    // Character offset <-> Scintilla position (bytes of UTF-8).
    long to_byte(long chr) const;
    long to_char(long byte) const;

    // Replaces the styles of the bytes [from, from + styles.size()) without raising events.
    void set_styles(long from_byte, const std::string& styles);

    void SetInsertionPoint(long pos) override;
    long GetInsertionPoint() const override;
    long GetLastPosition() const override;
    void SetSelection(long from, long to) override;
    void GetSelection(long* from, long* to) const override;
    void Replace(long from, long to, const wxString& text) override;
    void Remove(long from, long to) override;
    long XYToPosition(long x, long y) const override;
    bool PositionToXY(long pos, long* x, long* y) const override;
    void ShowPosition(long pos) override;
    using wxStyledTextCtrl::HitTest;
    wxTextCtrlHitTestResult HitTest(const wxPoint& pt, long* pos) const override;
    bool GetStyle(long position, wxTextAttr& style) override;
    bool SetStyle(long start, long end, const wxTextAttr& style) override;
    bool SetDefaultStyle(const wxTextAttr& style) override;
    // Empties the text, as a text control does (Scintilla's own Clear takes the selection away).
    void Clear() override { SetValue(wxString()); }
    void MarkDirty() override {}
    bool CanUndo() const override { return false; }
    bool CanRedo() const override { return false; }

  protected:
    void DoSetValue(const wxString& value, int flags) override;

  private:
    void modified(wxStyledTextEvent& e);
    void text_event(wxCommandEvent& e);
    void key_down(wxKeyEvent& e);

    struct Listener {
        int key;
        EditListener f;
    };
    std::vector<Listener> listeners_;
    int next_key_ = 1;
    long wide_ = 0;         // characters beyond ASCII in the text (each more than one byte)
    std::string removing_;  // the text a deletion takes away, read just before it
    long removing_at_ = 0;
    bool quiet_ = false;    // ChangeValue: no text event
    bool raising_ = false;  // the text event comes from this class
};
