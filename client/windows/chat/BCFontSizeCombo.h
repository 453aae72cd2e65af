// The toolbar's size box: the point sizes of the list, typed sizes checked
// as a field from 1 to 999, and the last valid size to fall back on.
#pragma once
#include "BCEditCombo.h"

// The size list of the box and of the font-size keys.
constexpr int BC_CHAT_SIZES[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// One step up or down the list from a height; the height itself when there
// is no step.
int NextChatSizeUp(int height);
int NextChatSizeDown(int height);

class BCFontSizeCombo : public BCEditCombo {
public:
    void FillSizes();
    void SetSize(int size);
    // The box's size, the remembered one for an empty field, -1 when the
    // text is no size (shown in a box when report is set).
    int GetSize(bool report);
    int GetRemembered() const { return m_size; }

private:
    int m_size = 12;
};
