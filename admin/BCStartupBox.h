// The version box shown for five seconds at start.
#pragma once
#include "Framework.h"

class BCStartupBox : public CDialog {
public:
    explicit BCStartupBox(CWnd* parent);
    BOOL OnInitDialog() override;
    static constexpr UINT_PTR TIMER_ID = 12345;
    static constexpr UINT PERIOD_MS = 5000;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    UINT_PTR m_timer = 0;
};
