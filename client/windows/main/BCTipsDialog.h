// "Hintcast of the Day": one tip a line from the tips file, "Next Tip"
// going round to the first after the last, the reading place kept in the
// owner's "Tip Position", and "Show Tips on StartUp".
#pragma once
#include "BCDialog.h"
#include "ZCTextFileStream.h"
#include <commctrl.h>

class BCTipsDialog : public BCDialog {
public:
    explicit BCTipsDialog(CWnd* parent);
    ~BCTipsDialog() override;

    const CString& GetTip() const { return m_tip; }
    bool IsFileOpen() const { return m_fileOpen; }
    // Reads the next tip; false (and the error text) when the file fails.
    bool ReadNextTip();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT type);
    void OnNextTip();
    void OnClose();
    void Finish();
    DECLARE_MESSAGE_MAP()

    ZCTextFileStream m_file;
    bool m_fileOpen = false;
    CString m_tip;
    HIMAGELIST m_pictures[2] = {};
    HPALETTE m_palettes[2] = {};
    int m_widths[2] = {}, m_heights[2] = {}, m_x[2] = {};
    HBRUSH m_white = nullptr;
};
