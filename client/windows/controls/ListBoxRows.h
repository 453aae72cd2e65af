// Item-data lookups shared by the client's list boxes.
#pragma once
#include <windows.h>

// The selected row's item data of a single-selection list box, or null.
void* GetListBoxSelectionData(HWND listBox);
// Deletes every row whose item data is the pointer; the record is left alone.
void ListBoxDeleteByData(HWND listBox, const void* data);
