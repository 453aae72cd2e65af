// The contacts dialog: contacts chosen from the owner's list go to the
// recipient as one block of UINs and names.
#pragma once
#include "BCSendDialog.h"
#include "BCSendListBox.h"
#include <vector>

class BCSendContactsDialog : public BCSendDialog {
public:
    BCSendContactsDialog(BCContact* contact, int32_t value, CWnd* parent);

    BOOL OnInitDialog() override;
    void EnableControls(BOOL on) override;
    CString GetText() override { return CString(); }
    BOOL Validate() override { return TRUE; }
    BOOL PrepareSend() override;
    void Send(BCContact* contact, int32_t mode, uint32_t flags) override;
    BCEvent* CreateEvent() override;

    BCSendListBox& OwnList() { return m_ownList; }
    BCSendListBox& ChosenList() { return m_chosenList; }
    uint32_t GetBodySize() const { return m_bodySize; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelect();
    void OnRemove();
    void OnCancelButton();
    // Moves the chosen rows of one list to the other.
    void MoveRows(BCSendListBox& from, BCSendListBox& to);

    BCSendListBox m_ownList;
    BCSendListBox m_chosenList;
    std::vector<const BCContact*> m_toSend;
    uint32_t m_bodySize = 0;
};
