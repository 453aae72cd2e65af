// The question a receiving transfer asks when the file it is to write
// exists: replace, resume or skip it (once or for all), save it under
// another name, or abort the transfer.
#pragma once
#include "BCTransferBox.h"
#include <cstdint>
#include <string>

// Answers, as the transfer takes them.
enum BCFileExistsAnswer : int {
    BC_FE_CLOSED = 0, // closed by the core's close message
    BC_FE_ABORT = 1,
    BC_FE_REPLACE = 2,
    BC_FE_REPLACE_ALL = 3,
    BC_FE_RESUME = 4,
    BC_FE_RESUME_ALL = 5,
    BC_FE_SKIP = 6,
    BC_FE_SKIP_ALL = 7,
    BC_FE_SAVE_AS = 8,
};

class BCFileExistsDialog : public BCTransferBox {
public:
    BCFileExistsDialog(const char* localPath, uint32_t incomingSize, int64_t incomingTime, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // The path the user chose with "Save As".
    const std::string& GetChosenPath() const { return m_chosen; }

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCloseSession(WPARAM, LPARAM);
    // The save-file dialog; false when the user cancelled it.
    bool ChooseSavePath();

    std::string m_localPath;
    uint32_t m_incomingSize;
    int64_t m_incomingTime;
    std::string m_chosen;
    HICON m_fileIcon = nullptr;

public:
    ~BCFileExistsDialog() override;
};
