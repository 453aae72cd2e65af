// A combo box with an edit field that behaves inside dialogs: Tab and Enter
// move the focus, Escape tells the parent instead of closing the dialog, and
// the arrows drop the list down.
#pragma once
#include "Framework.h"

class BCEditCombo : public CComboBox {
public:
    // The selected item's text, else the edit field's; always NUL-ended.
    void GetText(char* buffer, int size) const;
    // Selects the first item equal to (exact) or starting with the text,
    // ignoring case; else clears the selection and puts the text in the field.
    void SetText(const char* text, int exact);
    BOOL PreTranslateMessage(MSG* pMsg) override;
};
