// The user details dialog's row of the openers table.
#pragma once

void InstallUserInfoWindowMakers();
