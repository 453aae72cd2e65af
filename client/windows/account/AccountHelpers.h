// What the account dialogs share: the waiting animation and the leading
// white space cut from what the user typed.
#pragma once
#include "Framework.h"

// Opens the animation (resource 105) in the dialog's control.
void OpenWaitAnimation(CWnd* dialog, int controlId);
void PlayWaitAnimation(CWnd* dialog, int controlId, bool play);
CString WithoutLeadingBlanks(const CString& text);
