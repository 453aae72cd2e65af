// The size box and the size steps.
#include "BCFontSizeCombo.h"
#include "Validation.h"
#include <cstdlib>

// Walks the ascending size table for the next step and runs the size box filled from it. From 13
// the steps are 14 and 12; from 100 they are 100 and 72. SetSize remembers its number, which
// GetSize returns for an empty field.
int NextChatSizeUp(int height)
{
    if (height < BC_CHAT_SIZES[0])
        return BC_CHAT_SIZES[0];
    for (int s : BC_CHAT_SIZES)
        if (s > height)
            return s;
    return height;
}

int NextChatSizeDown(int height)
{
    int down = height;
    for (int s : BC_CHAT_SIZES)
        if (s < height)
            down = s;
    return down;
}

void BCFontSizeCombo::FillSizes()
{
    for (int s : BC_CHAT_SIZES) {
        char text[8];
        wsprintfA(text, "%d", s);
        AddString(text);
    }
    LimitText(4);
}

void BCFontSizeCombo::SetSize(int size)
{
    char text[16];
    wsprintfA(text, "%d", size);
    const int index = FindStringExact(-1, text);
    if (index >= 0)
        SetCurSel(index);
    else
        SetCurSel(-1);
    // Written after the selection, because SetCurSel(-1) empties the edit field and an unlisted
    // size such as 13 must still show.
    SetWindowText(text);
    m_size = size;
}

int BCFontSizeCombo::GetSize(bool report)
{
    char text[16] = {};
    GetWindowText(text, sizeof text);
    if (!text[0])
        return m_size;
    if (!ValidateIntegerField(text, "Font Size", 1, 999, report ? GetParent() : nullptr))
        return -1;
    return atoi(text);
}
