// The send dialogs' rows of the openers table.
#pragma once

// Installs the makers of the message and URL dialogs.
void InstallSendWindowMakers();
