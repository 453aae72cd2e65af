// The small dialogs' rows of the core's openers table.
#pragma once
#include "Openers.h"

void InstallDialogWindowMakers();
// The missing external application's dialog for an external kind; the
// external send dialog's maker hands over to it (data: the application).
CWnd* MakeNoExternalDialog(const BCOpenerRequest& request);
