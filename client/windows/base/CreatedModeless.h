// The openers' makers create their dialog modeless from its template and
// hand it over, or delete it when the window could not be made.
#pragma once
#include "Framework.h"

template <typename Dialog>
CWnd* CreatedModeless(Dialog* dialog, UINT templateId)
{
    if (dialog->CreateModeless(templateId))
        return dialog;
    delete dialog;
    return nullptr;
}
