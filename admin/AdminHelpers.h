// Small routines the pages share: boxes from the string table, checks of
// typed values, the country list, and opening web pages.
#pragma once
#include "Framework.h"

// Text and caption from the string table (no caption for id 0); the button pressed.
int MessageBoxFromStrings(UINT textId, UINT captionId, UINT flags, CWnd* owner);
// The text with the caption "error" and an OK button.
void ShowErrorText(UINT textId, int unused, CWnd* owner);
// 1 when the text may be stored: no byte 0xFE, and no ' when quoteCheck is
// set. A failure shows its stop box over the owner when one is given.
int CheckFieldText(const char* text, UINT fieldNameId, int length, BOOL quoteCheck, CWnd* owner);
// 1 when the text is digits only and within low to high.
int CheckFieldNumber(const char* text, const char* fieldName, long low, long high, CWnd* owner);
void CopyUntilChar(const char* source, char* destination, char delimiter, int size);
// Every row of the country table in order, its code as the row's data.
void FillCountryCombo(CComboBox& combo);
// The index of the first row with that code, else 0 (the empty row).
int SelectCountry(CComboBox& combo, int code);
// An Internet shortcut to the address, opened by the shell; 1 on success.
// Only http and https addresses without control characters are opened.
int OpenUrlShortcut(const char* url);
// A page that redirects to http://address, written to a temporary file and opened.
void OpenWebPageViaRedirect(const char* address);
// The file name with its extension replaced (from the last '.' of the name
// itself, not of the folders), or the extension appended.
CString ReplaceFileExtension(const char* path, const char* extension);
// The pages of the maker's web site that the Firewall page opens.
constexpr const char* BC_MAKER_SITE = "www.orvelline.example/";
