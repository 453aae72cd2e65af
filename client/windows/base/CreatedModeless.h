// The openers' makers create their dialog modeless from its template and
// hand it over, or delete it when the window could not be made; the one
// helper lives with the dialog base.
#pragma once
#include "BCDialog.h"
