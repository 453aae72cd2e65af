// The windows' side of the core's window seam: the main window and the
// dialogs the sign-in runs.
#pragma once
#include "CoreWindows.h"

// Implements the core's window interface, so that the core can ask for windows and dialogs without
// knowing their classes. Requests for the main window are one-way and do nothing while it is
// missing, whereas the Run methods block until their dialog closes and return its answer. It holds
// no data of its own.
class BCMainWindowSeam : public BCCoreWindows {
public:
    CWnd* MainWindow() override;
    HWND GetCommandWindowHandle() override;
    void SetStatusDisplay(int status) override;
    void ShowMainWindow(int minimise) override;
    void SetTitle(const char* text) override;
    void RebuildLists() override;
    void AddContact(BCContact* user) override;
    void RemoveContact(BCContact* user) override;
    void UpdateContact(BCContact* user) override;
    void MoveContact(BCContact* user, int32_t state) override;
    void SelectContact(BCContact* user) override;
    void RedrawContact(BCContact* user) override;
    void SelectGroupCell(int cell) override;
    void CountModal(int delta) override;
    bool HasModalDialog() override;
    void ShowMainOnTop() override;
    bool IsMainWindowVisible() override;
    void ShowMessage(const char* text, const char* caption) override;
    void CloseMainWindow() override;
    void CloseSplash() override;
    void CreateHelperWindow() override;
    CWnd* CreateFloatingWindow(BCContact* user, int subkey, int x, int y) override;
    // The prompt is both input and output: password, save choice and chosen number are written
    // back on a result of 1.
    int RunPasswordPrompt(BCPasswordPrompt& prompt) override;
    int RunChangePassword() override;
    BCNetErrorChoice RunNetError(int* reconnectBox) override;
    void ShowNotice(UINT captionId, UINT textId, const char* linkText, const char* helpTopic) override;
    void ShowRefusalText(UINT captionId, UINT promptId, const char* text) override;
    // The pointer may be null when the caller has no use for the check box.
    int RunWarning(UINT captionId, UINT textId, int* dontShowAgain) override;
    void ShowError(const char* text, const char* caption, CWnd* parent) override;
    void ShowMessage(const char* text) override;
};
