// The rows of the openers table for the user search, its results and the
// security options.
#pragma once

void InstallSearchWindowMakers();
