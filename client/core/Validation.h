// Checks of what users type. Each returns 1 when the input is acceptable
// and 0 otherwise; with a window, a refusal is also shown in a box.
#pragma once
#include <windows.h>

class CWnd;

// Refuses the field separator 0xFE and, with refuseQuote, the quote '.
// The length is bounded by the edit controls, not here.
int ValidateTextBuffer(const char* text, const char* fieldName, int length, int refuseQuote, CWnd* window);
// The same with the field's name from the string table (id 0: no name).
int ValidateTextField(const char* text, UINT fieldNameId, int length, int refuseQuote, CWnd* window);
// Digits only (no sign, no blanks), inside minimum..maximum.
int ValidateIntegerField(const char* text, const char* fieldName, long long minimum, long long maximum, CWnd* window);
int ValidateFileName(const char* name, CWnd* window);
int IsValidEmail(const char* text);
