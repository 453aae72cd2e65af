// What the core asks of the main window and of the dialogs it runs during
// the sign-in. The windows install the real object at start-up; until then
// (and in tests that install recorders) the base shows nothing and answers
// every dialog with Cancel.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class CWnd;

// The password prompt's inputs and, after OK, what the user chose.
struct BCPasswordPrompt {
    const char* userName = nullptr;
    const char* savedPassword = nullptr;
    int saveFlag = 0;
    UINT captionId = 0;
    UINT promptId = 0;
    int showSaveBox = 1;
    int ownerPicker = 0;
    // Answers.
    char password[64] = {};
    int save = 0;
    uint32_t chosenUin = 0;
};

// The results of the automatic-reconnect box.
enum BCNetErrorChoice { NETERROR_RECONNECT = 1, NETERROR_ABORT = 2, NETERROR_LATER = 3 };

class BCCoreWindows {
public:
    virtual ~BCCoreWindows() = default;

    // The main window: the waiting window of the sign-in; null while none.
    virtual CWnd* MainWindow();
    virtual HWND GetCommandWindowHandle();
    virtual void SetStatusDisplay(int status);
    virtual void ShowMainWindow(int minimise);
    virtual void SetTitle(const char* text);
    virtual void RebuildLists();
    virtual void AddContact(BCContact* user);
    virtual void RemoveContact(BCContact* user);
    virtual void UpdateContact(BCContact* user);
    // Before the contact's state changes to the new one.
    virtual void MoveContact(BCContact* user, int32_t state);
    virtual void SelectContact(BCContact* user);
    virtual void RedrawContact(BCContact* user);
    virtual void SelectGroupCell(int cell);
    virtual void ShowMainOnTop();
    virtual bool IsMainWindowVisible();
    // Raised and lowered around the core's own modal dialogs.
    virtual void CountModal(int delta);
    virtual bool HasModalDialog();
    virtual void CloseMainWindow();
    virtual void CloseSplash();
    // The hidden top-most parent of the floating windows (g_helperWnd).
    virtual void CreateHelperWindow();
    // The user's floating window at the screen point (subkey 2 the owner's), or null.
    virtual CWnd* CreateFloatingWindow(BCContact* user, int subkey, int x, int y);

    // Dialogs; each answers 1 for OK.
    virtual int RunPasswordPrompt(BCPasswordPrompt& prompt);
    virtual int RunChangePassword();
    virtual BCNetErrorChoice RunNetError(int* reconnectBox);
    virtual void ShowNotice(UINT captionId, UINT textId, const char* linkText, const char* helpTopic);
    virtual void ShowRefusalText(UINT captionId, UINT promptId, const char* text);
    virtual int RunWarning(UINT captionId, UINT textId, int* dontShowAgain);
    // A stop-icon box with the texts as given.
    virtual void ShowError(const char* text, const char* caption, CWnd* parent);
    virtual void ShowMessage(const char* text);
    virtual void ShowMessage(const char* text, const char* caption);
};

BCCoreWindows& CoreWindows();
// Null puts the base back.
void SetCoreWindows(BCCoreWindows* windows);
