// The main-menu button: an owner-drawn push button showing one frame of an
// image strip, played as an animation while the mouse is over it.
#pragma once
#include "Framework.h"

class BCStatusButton : public CButton {
public:
    static constexpr UINT_PTR kAnimationTimer = 12222;
    static constexpr UINT kAnimationPeriod = 80;

    BCStatusButton() = default;
    ~BCStatusButton() override;
    BCStatusButton(const BCStatusButton&) = delete;
    BCStatusButton& operator=(const BCStatusButton&) = delete;

    // The frames from a bitmap (magenta transparent), frameWidth pixels each.
    BOOL CreateImageStrip(UINT nBitmapId, int nFrameWidth);
    void SetHot(int bOn);
    void SetPressed(int bPressed);
    void SetPlayOnce(BOOL bOnce) { m_bPlayOnce = bOnce; }
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    int GetFrame() const { return m_nFrame; }
    int GetFrameCount() const;
    int IsHot() const { return m_bHot; }
    int IsPressed() const { return m_bPressed; }
    CSize GetFrameSize() const { return CSize(m_cxFrame, m_cyFrame); }

protected:
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    HIMAGELIST m_hStrip = nullptr;
    int m_cxFrame = 0, m_cyFrame = 0;
    int m_nFrame = 0;
    int m_bPressed = 0;
    int m_bHot = 0;
    BOOL m_bPlayOnce = FALSE;
    BOOL m_bFromTimer = FALSE;
    UINT_PTR m_nTimer = 0;
    // The selected state was seen: a press toggles the flag only once.
    BOOL m_bSelectedSeen = FALSE;
};
