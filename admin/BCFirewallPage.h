// The Firewall page: advice on reaching the public network through a
// firewall and on the proxy server, with three buttons to web pages.
#pragma once
#include "AdminDialogs.h"

class BCFirewallPage : public BCAdminPage {
public:
    explicit BCFirewallPage(CWnd* parent);
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnFirewallHelp();
    void OnClientDownload();
    void OnProxyPage();
};
