// The external-application request: the owner asks the contact to start
// the same program, as client, server or with a file of parameters, and
// starts his own side once the contact accepts.
#pragma once
#include "BCEditCombo.h"
#include "BCExternalApp.h"
#include "BCSendDialog.h"

class BCExternalRequestEvent;

class BCSendExternalDialog : public BCSendDialog {
public:
    // A new request for the owner's definition, under its window kind.
    BCSendExternalDialog(BCContact* contact, const BCExternalApp& application, int32_t windowKind, CWnd* parent);
    // A kept request sent again (at once).
    BCSendExternalDialog(BCContact* contact, const BCExternalRequestEvent& kept, int32_t windowKind, CWnd* parent);
    ~BCSendExternalDialog() override;

    BOOL OnInitDialog() override;
    void EnableControls(BOOL on) override;
    BOOL Validate() override;
    BOOL PrepareSend() override;
    void Send(BCContact* contact, int32_t mode, uint32_t flags) override;
    BCEvent* CreateEvent() override;
    void OnPeerAccepted(BCEvent* answer) override;

    const BCExternalApp& GetApplication() const { return m_application; }
    int32_t GetWindowKind() const { return m_windowKind; }
    const CString& GetServerText() const { return m_chosenServer; }
    int32_t GetServerFlag() const { return m_chosenFlag; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnClose();
    void OnMoreOptions();
    // The server text and flag that a request carries, from the combo box.
    void ChooseServer();
    // Starts the owner's side for the accepted answer; false on failure.
    bool LaunchOwnSide(const BCExternalRequestEvent& answer);

    BCExternalApp m_application;
    int32_t m_windowKind;
    int32_t m_sendAtOnce;
    int32_t m_serverFlag = 0;
    CString m_serverText;
    BCPtrArray* m_parameters = nullptr; // BCExternalParam, owned
    BCEditCombo m_serverCombo;

    CString m_chosenServer;
    int32_t m_chosenFlag = 0;
};
