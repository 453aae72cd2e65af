// The checks of one detail field, as the details editor and the account
// pages run them: each shows its own box and answers false on a refusal.
#pragma once

class CWnd;

// No separator byte and no quote.
bool CheckDetailText(const char* text, const char* name, int limit, CWnd* window);
// Empty passes; otherwise an integer in the range.
bool CheckDetailNumber(const char* text, const char* name, long minimum, long maximum, CWnd* window);
// Sets a record's owned text to a copy (an empty text stays empty).
void SetDetailText(char** field, const char* text);
