// The board dialogs' rows of the openers table.
#pragma once

// Installs the makers of the message board and the broadcast.
void InstallBoardWindowMakers();
