// The account dialogs' rows of the openers table.
#pragma once

void InstallAccountWindowMakers();
