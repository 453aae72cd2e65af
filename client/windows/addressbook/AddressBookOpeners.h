// The address book window's row of the core's openers table.
#pragma once
#include "Openers.h"

// Also hands the core the contact list's lookups the book's data needs.
void InstallAddressBookWindowMakers();
