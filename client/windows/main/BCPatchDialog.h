// "Downloading Kiv Update File...": fetches the update file the server
// announced (the downloader is its child 10), shows the progress, and runs
// the file only when its digest is the one set at installation.
#pragma once
#include "BCDialog.h"
#include <cstdint>
#include <string>

class BCOwner;
class BCPatchDownloader;

class BCPatchDialog : public BCDialog {
public:
    BCPatchDialog(const char* host, const char* serverFile, const char* notes, const char* webPage, uint32_t size,
                  uint8_t mandatory, const char* version, const char* newVersion, CWnd* parent, BCOwner* owner);
    ~BCPatchDialog() override;

    BCPatchDownloader* GetDownloader() const { return m_downloader; }
    // The folder the file goes to (the temporary folder).
    const std::string& GetFolder() const { return m_folder; }
    // For tests: the downloader's command port.
    void SetControlPort(uint16_t port) { m_port = port; }
    BOOL CanClose() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnWebSite();
    void OnClose();
    LRESULT OnPatchStatus(WPARAM code, LPARAM detail);
    LRESULT OnPatchProgress(WPARAM, LPARAM count);
    void Fail(WPARAM code);
    void Complete();
    void SetStatus(const char* text);
    DECLARE_MESSAGE_MAP()

    std::string m_host, m_serverFile, m_notes, m_webPage, m_version, m_newVersion;
    uint32_t m_size;
    bool m_mandatory;
    std::string m_folder;
    bool m_firstAttempt = true;
    bool m_finished = false;
    int m_lastPercent = 0;
    uint16_t m_port = 21;
    BCPatchDownloader* m_downloader = nullptr;
};

// The openers' makers of the patch and tips dialogs.
void InstallMainWindowMakers();
