// What every chat toolbar of the process shares: the image list of bitmap
// 262, the sleep icon and the menu of 16 colours. The first toolbar makes
// them, the last one to go destroys them.
#pragma once
#include "Framework.h"

class BCMenu;

constexpr int BC_CHAT_SLEEP_IMAGE = 9;

void AcquireChatToolbarResources();
void ReleaseChatToolbarResources();
int GetChatToolbarCount();
CImageList* GetChatImageList();
HICON GetChatSleepIcon();
BCMenu* GetChatColorMenu();
// The colour of a colour-menu command (32900-32915), CLR_INVALID otherwise.
COLORREF GetChatMenuColor(UINT id);
