// The event viewer's row of the openers table.
#pragma once

void InstallEventViewerMaker();
