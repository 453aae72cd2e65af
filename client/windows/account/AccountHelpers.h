// What the account dialogs share: the leading white space cut from what
// the user typed.
#pragma once
#include "Framework.h"

CString WithoutLeadingBlanks(const CString& text);
