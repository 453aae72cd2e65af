// What a finished transfer tells the user: what was sent or received and
// what was skipped, with the way to the received folder or single file.
#pragma once
#include "BCTransferBox.h"
#include <cstdint>
#include <string>

class BCTransferDoneDialog : public BCTransferBox {
public:
    // An empty receive directory marks the sending side.
    BCTransferDoneDialog(uint32_t entries, uint32_t directories, uint32_t filesDone, const char* singleFile,
                         const char* receiveDirectory, CWnd* parent = nullptr);
    ~BCTransferDoneDialog() override;

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Finish(IDOK); }
    // Opening a file that may run code asks first; No is the default.
    bool MayOpen();
    bool CanOpen() const;

    uint32_t m_entries, m_directories, m_filesDone;
    std::string m_singleFile, m_receiveDirectory;
    HICON m_fileIcon = nullptr;
};
