// The GDI objects that all the client's windows share: one image list of
// 16-pixel icons (and the icons made from it), the contact lists'
// background brush, three fonts and the row heights. Made once before the
// main window, freed at exit; user-interface thread only.
#pragma once
#include "Framework.h"

// Image list, brush and fonts; 0 when the image list or the brush failed
// (a font that fails is left null and its users draw with the DC's font).
int CreateSharedGdiResources();
// Frees the fonts, the image list and its icons; the brush stays until exit.
void DestroySharedGdiResources();
// A new solid background brush of that colour; the old one stays when it fails.
void SetBackgroundBrushColor(COLORREF color);
// The icon of image 0 to 84, made on first use and kept.
HICON GetIcon(int index);
// One tick of the connecting animation: frames 35 to 42, then 35 again.
void AdvanceConnectingAnimation();
int GetConnectingFrame();
// The image of an event kind's new event, and of the kind of the last event read.
int GetEventIconIndex(int eventKind);
int GetReadEventIconIndex(int eventKind);

CImageList* GetSharedImageList();
CBrush* GetBackgroundBrush();
CFont* GetBigFont();      // "Arial", 13 pixels: headings, button rows, menu titles
CFont* GetNormalFont();   // "MS Sans Serif", 8 points: the list rows
CFont* GetItalicFont();   // the same, italic
int GetSharedRowHeight(); // contact rows; floating windows are 2 taller
int GetSeparatorHeight(); // separator headings
