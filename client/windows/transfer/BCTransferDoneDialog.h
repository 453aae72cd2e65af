// What a finished transfer tells the user: what was sent or received and
// what was skipped, with the way to the received folder or single file.
#pragma once
#include "BCDialog.h"
#include <cstdint>
#include <functional>
#include <string>

class BCTransferDoneDialog : public BCDialog {
public:
    // An empty receive directory marks the sending side.
    BCTransferDoneDialog(uint32_t entries, uint32_t directories, uint32_t filesDone, const char* singleFile,
                         const char* receiveDirectory, CWnd* parent = nullptr);
    ~BCTransferDoneDialog() override;

    BOOL OnInitDialog() override;
    // Shows the box over its owner, which stays disabled until the box has
    // gone, without a message loop of its own: boxes of two transfers that
    // end together would nest their loops, and the first one closed could
    // not go before the last. The call comes once the box is going (the
    // object deletes itself). FALSE when the box could not be made.
    BOOL ShowOwned(CWnd* owner, std::function<void()> ended);

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Ends the box, modal or owned.
    void Finish();
    void GiveBackOwner();
    // Opening a file that may run code asks first; No is the default.
    bool MayOpen();
    bool CanOpen() const;

    uint32_t m_entries, m_directories, m_filesDone;
    std::string m_singleFile, m_receiveDirectory;
    HICON m_fileIcon = nullptr;
    HWND m_ownedBy = nullptr;
    std::function<void()> m_ended;
};
