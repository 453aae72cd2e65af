// What every owner preferences page shares: the owner's preferences, the
// refresh order (1078 from the dialog) that loads the controls, and small
// control helpers. A page's own Enter also posts 1078 to the dialog,
// which ignores it.
#pragma once
#include "BCPaneDialog.h"
#include <initializer_list>

class BCOwner;
class BCPreferences;

class BCPrefsPage : public BCPaneDialog {
public:
    BCPrefsPage(BCContact* owner, UINT dialogId, UINT helpId, CWnd* parent);

    // Loads the controls from the preferences; pages without one do nothing.
    virtual void Refresh() {}

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnRefreshMessage(WPARAM, LPARAM);

    BCOwner* Owner() const;
    BCPreferences& Prefs() const;
    bool IsChecked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void SetChecked(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
    void EnableIds(std::initializer_list<int> ids, bool on);
    CString Text(int id) const;
    // Only the leading blanks removed.
    CString Trimmed(int id) const;
    void SetNumber(int id, long value);
    // Runs a modal editor; false when a close came meanwhile (the result
    // is dropped and the dialog asked to close again).
    bool RunEditor(BCDialog& dialog, INT_PTR* result);
    // The spin keeps the number of its edit within the range; a text that
    // is no number there becomes the minimum.
    void OnSpin(int editId, int minimum, int maximum, NMHDR* header, LRESULT* result);
};

// The folder picker over the window, starting at the folder; false when
// nothing was chosen.
bool PickFolder(CWnd* window, const char* start, CString& chosen);
// The leading blanks of a text removed (trailing ones stay).
CString WithoutLeadingBlanks(const char* text);
// Starts a program the way ShellExecute does ("open", shown normally);
// tests put a recorder in its place (null puts the real one back).
typedef HINSTANCE (*BCShellRunner)(HWND window, const char* file, const char* parameters, const char* folder);
void SetShellRunner(BCShellRunner runner);
// Opens the waiting animation (AVI 105) in the control, or plays or stops it.
void OpenWaitAnimation(CWnd* window, int id);
void PlayAnimation(CWnd* window, int id, bool on);
// Sets an up-down control's range so that its up arrow counts upward.
void SetSpinRange(CWnd* page, int spinId, int minimum, int maximum);
// "Rundll32.exe" with the sound control panel; the runner's answer.
HINSTANCE OpenSoundControlPanel(CWnd* window);
// The parameters given to "Rundll32.exe" for the sound control panel.
extern const char* const SOUND_PANEL_PARAMETERS;
