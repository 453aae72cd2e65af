// The file-request dialog: a description and the chosen files, sent to
// the contact directly; once the peer accepts, the transfer takes the list.
#pragma once
#include "BCSendDialog.h"
#include <string>
#include <vector>

class BCFileList;

// The names summary of a list: "%d Direcotries ,%d Files", "%d Direcotries",
// "%d Files", or a single file's name; empty for an empty list.
CString FileNamesSummary(const BCFileList& files);

class BCSendFileDialog : public BCSendDialog {
public:
    // A stored request sent again: the list is copied and sent at once.
    BCSendFileDialog(BCContact* contact, const char* description, const BCFileList* files, CWnd* parent);
    // Dropped files (may be null): each path joins a new list.
    BCSendFileDialog(BCContact* contact, HDROP dropped, CWnd* parent);
    ~BCSendFileDialog() override;

    BOOL OnInitDialog() override;
    void EnableControls(BOOL on) override;
    BOOL Validate() override;
    BOOL PrepareSend() override;
    void Send(BCContact* contact, int32_t mode, uint32_t flags) override;
    BCEvent* CreateEvent() override;
    void OnPeerAccepted(BCEvent* answer) override;

    // The chosen paths replace the list.
    void SetPaths(const std::vector<std::string>& paths);
    const BCFileList* GetFiles() const { return m_files; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelectFiles();
    LRESULT OnChooseFiles(WPARAM, LPARAM);
    // The file picker; false when cancelled.
    virtual bool PickFiles(std::vector<std::string>& paths);
    void ShowSummaries();

    CString m_description;
    CString m_names;
    CString m_sizeText;
    BCFileList* m_files;
    int32_t m_sendAtOnce;
};
