// The text edit of the send dialogs: Ctrl+Enter presses the send button.
#pragma once
#include "Framework.h"

class BCSendEdit : public CEdit {
public:
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_sendButtonId = 0;
};
