// The openers table's rows of the owner preferences (kind 2011) and the
// mail-check dialog (kind 2003).
#pragma once

void InstallPrefsWindowMakers();
