// The field checks of the details editor.
#include "UserDetailChecks.h"

#include "StringUtil.h"
#include "TextHelpers.h"
#include "Validation.h"

// Wraps the shared validators for the detail pages: true means go on, and a null or empty number
// passes without a range check. SetDetailText gives the field its own copy.
bool CheckDetailText(const char* text, const char* name, int limit, CWnd* window)
{
    return ValidateTextBuffer(text, name, limit, 1, window) != 0;
}

bool CheckDetailNumber(const char* text, const char* name, long minimum, long maximum, CWnd* window)
{
    return !text || !*text || ValidateIntegerField(text, name, minimum, maximum, window) != 0;
}

void SetDetailText(char** field, const char* text) { ReplaceString(field, DupString(text)); }
