// The patch download: a hidden child window of the patch dialog that signs
// in to the update server by anonymous FTP, fetches one file in passive
// mode into the download folder, and passes every step on to the dialog
// (the patch status and progress messages). It never starts the file: the
// dialog compares the digest it reports with the one it was given.
#pragma once
#include "BCFtpControlSocket.h"
#include "BCFtpDataSocket.h"
#include "BCSocketWnd.h"
#include "PatchRun.h"
#include <string>

constexpr uint16_t BC_FTP_PORT = 21;

class BCPatchDownloader : public BCSocketWnd {
public:
    // The owner's connection settings; the folder every download goes to.
    BCPatchDownloader(const BCNetSettings& owner, const char* folder);
    ~BCPatchDownloader() override;

    BOOL Create(CWnd* parent);
    // 1 when the download started (the answer comes as messages), 0 when
    // it could not: no control socket, a lookup that did not start, or a
    // request refused before anything is sent (a line break in a name, no
    // usable file name, size 0).
    int StartDownload(const char* host, const char* remoteFile, const char* localFile, uint32_t expectedSize);
    void Abort();

    // Where the file goes: the download folder and the local name's last
    // part, cleaned of characters no file name may hold.
    const std::string& GetLocalPath() const { return m_localPath; }
    // The file's SHA-256 (64 lowercase hex digits) once every byte came.
    const std::string& GetDigest() const { return m_digest; }
    // The command port, 21 unless a test server listens elsewhere.
    void SetControlPort(uint16_t port) { m_controlPort = port; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BCFtpControlSocket* GetControlSocket() const { return m_control; }

private:
    int OnCreate();
    void ConnectControl(uint32_t address);
    void OnHostResolved(WPARAM handle, LPARAM status);
    LRESULT OnSocketEvent(WPARAM port, LPARAM address);
    void CancelLookup();
    void DeleteData();
    void ToParent(UINT message, WPARAM wParam, LPARAM lParam);

    BCFtpControlSocket* m_control = nullptr;
    BCFtpDataSocket* m_data = nullptr;
    HANDLE m_lookup = nullptr;
    std::string m_localPath;
    std::string m_remoteFile;
    uint32_t m_expectedSize = 0;
    BCNetSettings m_owner;
    std::string m_folder;
    std::string m_digest;
    uint16_t m_controlPort = BC_FTP_PORT;
    bool m_failed = false; // this attempt's failure was reported
};
