// The about box: the client's version, the two pictures with their
// palettes and a button to the maker's home page.
#pragma once
#include "BCDialog.h"
#include <commctrl.h>

class BCAboutDialog : public BCDialog {
public:
    explicit BCAboutDialog(CWnd* parent);
    ~BCAboutDialog() override;

protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    BOOL OnQueryNewPalette();
    void OnHomePage();
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

    struct Picture {
        HIMAGELIST images = nullptr;
        HPALETTE palette = nullptr;
        POINT at = {};
        SIZE size = {};
    };
    void Load(Picture& picture, UINT bitmapId);
    void Draw(HDC dc, const Picture& picture);

    Picture m_side;   // 218, at the left
    Picture m_bottom; // 217, under the button
};
