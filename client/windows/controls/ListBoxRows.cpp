// Rows are found through their item data, never their text.
#include "ListBoxRows.h"

void* GetListBoxSelectionData(HWND listBox)
{
    LRESULT sel = ::SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return nullptr;
    LRESULT data = ::SendMessageA(listBox, LB_GETITEMDATA, (WPARAM)sel, 0);
    return data == LB_ERR ? nullptr : (void*)data;
}

void ListBoxDeleteByData(HWND listBox, const void* data)
{
    // From the bottom so that deleting leaves the rows still to visit in place.
    for (LRESULT i = ::SendMessageA(listBox, LB_GETCOUNT, 0, 0) - 1; i >= 0; --i)
        if ((const void*)::SendMessageA(listBox, LB_GETITEMDATA, (WPARAM)i, 0) == data)
            ::SendMessageA(listBox, LB_DELETESTRING, (WPARAM)i, 0);
}
