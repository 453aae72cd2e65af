// The row text of the client's owner-drawn list boxes: selection colours, the
// text at 17 pixels from the left, clipped, the background filled.
#pragma once
#include <windows.h>

void DrawListRowText(const DRAWITEMSTRUCT* dis, const char* text);
