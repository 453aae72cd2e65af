// The toolbar across the top of a chat window: font face and size, bold,
// italic, underline, the colour menus, override and sleep. It shows the
// room's format and changes it.
#pragma once
#include "BCDialog.h"
#include "BCFontNameCombo.h"
#include "BCFontSizeCombo.h"
#include "BCImageButton.h"
#include "ChatViews.h"

class BCChatRoom;

class BCChatToolbar : public BCDialog, public BCChatToolbarView {
public:
    enum { TARGET_BACK = 1, TARGET_TEXT = 2 };

    explicit BCChatToolbar(BCChatRoom* room);
    ~BCChatToolbar() override;
    // The child dialog across the top of the parent.
    BOOL CreateIn(CWnd* parent);

    void SelectSize(int32_t points) override;
    void SelectFace(const char* face, uint8_t charSet, uint8_t pitchAndFamily) override;
    void ShowEffects(uint32_t effects) override;
    void ShowOverride(bool on) override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    BCFontNameCombo& FontBox() { return m_font; }
    BCFontSizeCombo& SizeBox() { return m_size; }
    int GetColorTarget() const { return m_colorTarget; }
    // The room forgets the toolbar when its window goes.
    void Detach() { m_room = nullptr; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    void DropColorMenu(UINT buttonId, int target);
    void OnColorChosen(UINT id);
    void OnEffectClicked(UINT id, uint32_t bit);
    void OnSpin(const NMUPDOWN* change);
    void OnSizeClosed();
    void OnFontClosed();
    // Every command ends with the keyboard back in the room's input.
    void FocusInput();

    BCChatRoom* m_room;
    int m_colorTarget = TARGET_TEXT;
    BCFontNameCombo m_font;
    BCFontSizeCombo m_size;
    CSpinButtonCtrl m_spin;
    BCImageButton m_bold, m_italic, m_underline, m_textColor, m_backColor, m_sleep, m_override;
    CToolTipCtrl m_tips;
};
