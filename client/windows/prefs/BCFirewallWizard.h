// The firewall and proxy wizard: the proxy kind and session time-out, then
// the SOCKS5, SOCKS4 or port-range page, then a live test of the result.
// Each "Next >" writes its page into the process's connection settings.
#pragma once
#include "BCPrefsPage.h"
#include "BCWizardDialog.h"

class BCFirewallWizard : public BCWizardDialog {
public:
    explicit BCFirewallWizard(BCContact* owner, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnPageChanged(int32_t leftKey, int32_t shownKey) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnWebHelp();
};

class BCFirewallTypePage : public BCPrefsPage {
public:
    BCFirewallTypePage(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;
    LRESULT OnPageCheck() override { return 1; }
    LRESULT OnPageCheckBack() override { return 0; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnUseTimeout();
    void OnSpin(NMHDR* header, LRESULT* result);
};

// The pages between the type page and the check: back to 268, on to 1578.
class BCFirewallWizardPage : public BCPrefsPage {
public:
    BCFirewallWizardPage(BCContact* owner, UINT dialogId, CWnd* parent);
    LRESULT OnPageBackward() override;
    LRESULT OnPageCheck() override { return 1; }
    LRESULT OnPageCheckBack() override { return 1; }

protected:
    // The common end of "Next >": the wizard's last button reads "Done".
    LRESULT GoToCheck();
    // The SOCKS server's host (1393) and port (1394) of both SOCKS pages:
    // shown, checked (false after a refusal) and stored with the version.
    void ShowSocksServer();
    bool CheckSocksServer(CString& host, int& port);
    void StoreSocksServer(const CString& host, int port, uint8_t version);
};

class BCSocks5Page : public BCFirewallWizardPage {
public:
    BCSocks5Page(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAuthentication();
};

class BCSocks4Page : public BCFirewallWizardPage {
public:
    BCSocks4Page(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnRoute();
};

class BCFirewallPortsPage : public BCFirewallWizardPage {
public:
    BCFirewallPortsPage(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChoice();
};

class BCFirewallCheckPage : public BCPrefsPage {
public:
    BCFirewallCheckPage(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageBackward() override;
    LRESULT OnPageCheck() override { return 0; }
    LRESULT OnPageCheckBack() override { return 1; }
    void SetEnteredFrom(int32_t key) { m_enteredFrom = key; }
    bool IsTestRunning() const { return m_running; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnCheck();
    LRESULT OnConnectResult(WPARAM code, LPARAM);
    LRESULT OnListenerReady(WPARAM, LPARAM);
    LRESULT OnTestAnswer(WPARAM code, LPARAM);
    LRESULT OnAborted(WPARAM code, LPARAM);
    void ShowFailure(int code);
    void Animate(bool on);

    int32_t m_enteredFrom = 268;
    bool m_running = false;
};

// The status text of a failed test.
const char* FirewallFailureText(int code);
