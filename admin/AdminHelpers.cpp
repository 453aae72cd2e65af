// Shared routines of the pages.
#include "AdminHelpers.h"
#include "CountryTable.h"
#include <cstdio>
#include <cstring>

// Serves the pages with message boxes, checks of typed text, the country combo and web pages
// opened through the shell. The checks return 1 or 0 and show their own stop box, so a caller just
// gives up on 0. Both ways of opening a web page write a small file under a temporary name and
// pass it to ShellExecuteA, which picks the program by the extension. The combo rows carry the
// country codes that SelectCountry searches later.
int MessageBoxFromStrings(UINT textId, UINT captionId, UINT flags, CWnd* owner)
{
    CString text, caption;
    text.LoadString(textId);
    if (captionId)
        caption.LoadString(captionId);
    return AfxGetApp()->ShowMessageBox(owner ? owner->GetSafeHwnd() : nullptr, text,
                                       captionId ? (LPCSTR)caption : nullptr, flags);
}

void ShowErrorText(UINT textId, int, CWnd* owner)
{
    CString text;
    text.LoadString(textId);
    AfxGetApp()->ShowMessageBox(owner ? owner->GetSafeHwnd() : nullptr, text, "error", MB_OK);
}

namespace {

// Without an owner the failure stays silent, so a caller can run a check for its result alone.
void StopBox(CWnd* owner, const CString& text)
{
    if (owner)
        AfxGetApp()->ShowMessageBox(owner->GetSafeHwnd(), text, nullptr, MB_OK | MB_ICONSTOP);
}

} // namespace

int CheckFieldText(const char* text, UINT fieldNameId, int, BOOL quoteCheck, CWnd* owner)
{
    if (!text)
        return 1;
    CString name;
    if (fieldNameId)
        name.LoadString(fieldNameId);
    CString message;
    if (strchr(text, '\xFE')) {
        message.Format("The field '%s' can't contain escape chars", (LPCSTR)name);
        StopBox(owner, message);
        return 0;
    }
    if (quoteCheck && strchr(text, '\'')) {
        message.Format("The field '%s' can't contain the char \"'\" ", (LPCSTR)name);
        StopBox(owner, message);
        return 0;
    }
    return 1;
}

int CheckFieldNumber(const char* text, const char* fieldName, long low, long high, CWnd* owner)
{
    CString message;
    size_t n = text ? strlen(text) : 0;
    // Ten digits are enough for 2147483647 and keep atoll far from overflow. A sign or a space
    // fails too, so "-5" is refused whatever the range.
    bool digits = n > 0 && n <= 10;
    for (size_t i = 0; digits && i < n; ++i)
        digits = text[i] >= '0' && text[i] <= '9';
    if (!digits) {
        message.Format("The field %s is not a valid integer number", fieldName);
        StopBox(owner, message);
        return 0;
    }
    // Ten digits can exceed a 32-bit long; 9999999999 keeps its value here and is found out of
    // range.
    long long value = atoll(text);
    if (value < low || value > high) {
        message.Format("The field %s is out of range (%d-%d)", fieldName, int(low), int(high));
        StopBox(owner, message);
        return 0;
    }
    return 1;
}

// size counts the closing zero and must be at least 1, since the zero is written even when nothing
// was copied. With delimiter ';' and size 4, "abcdef" gives "abc" and "a;b" gives "a".
void CopyUntilChar(const char* source, char* destination, char delimiter, int size)
{
    int n = 0;
    while (source[n] && source[n] != delimiter && n < size - 1) {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = '\0';
}

void FillCountryCombo(CComboBox& combo)
{
    for (const BCCountry& c : CountryTable) {
        int row = combo.AddString(c.name ? c.name : "");
        combo.SetItemData(row, DWORD_PTR(intptr_t(c.code)));
    }
}

int SelectCountry(CComboBox& combo, int code)
{
    // Both sides are cut to 16 bits, so a code held as 0xFFFF matches a caller's -1.
    for (int i = 0; i < combo.GetCount(); ++i)
        if (int16_t(intptr_t(combo.GetItemData(i))) == int16_t(code))
            return i;
    return 0;
}

CString ReplaceFileExtension(const char* path, const char* extension)
{
    CString result(path);
    int slash = result.ReverseFind('\\');
    int dot = result.ReverseFind('.');
    // A dot before the last backslash belongs to a folder: "C:\a.b\file" has its dot at 4 and its
    // slash at 6, so nothing is cut.
    if (dot > slash)
        result = result.Left(dot);
    return result + extension;
}

namespace {

// A temporary file name with the prefix "kiv" (the call also creates it), or empty.
CString TemporaryFile()
{
    char dir[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "kiv", 0, name))
        return CString();
    return CString(name);
}

bool IsSafeWebAddress(const char* url)
{
    if (_strnicmp(url, "http://", 7) != 0 && _strnicmp(url, "https://", 8) != 0)
        return false;
    // A line break in the address would add lines of its own to the shortcut file. The unsigned
    // cast keeps bytes from 0x80 up from counting as below 0x20.
    for (const char* p = url; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return true;
}

} // namespace

int OpenUrlShortcut(const char* url)
{
    if (!url || !IsSafeWebAddress(url))
        return 0;
    CString temporary = TemporaryFile();
    if (temporary.IsEmpty())
        return 0;
    CString file = ReplaceFileExtension(temporary, ".url");
    FILE* f = fopen(file, "w");
    if (!f)
        return 0;
    bool written = fprintf(f, "[InternetShortcut]\nURL=%s", url) > 0;
    // fclose writes out the buffer, so a full disk may show only here; the incomplete shortcut is
    // then deleted and not opened.
    if (fclose(f) != 0 || !written) {
        DeleteFileA(file);
        return 0;
    }
    // ShellExecuteA reports success with a value above 32.
    return INT_PTR(ShellExecuteA(nullptr, "open", file, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

void OpenWebPageViaRedirect(const char* address)
{
    CString temporary = TemporaryFile();
    if (temporary.IsEmpty())
        return;
    CString file = ReplaceFileExtension(temporary, ".html");
    FILE* f = fopen(file, "w");
    if (!f)
        return;
    fprintf(f, "<HTML>\n<BODY>\n<META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0; URL=http://%s\">\n</BODY>\n</HTML>\n",
            address);
    fclose(f);
    ShellExecuteA(nullptr, "open", file, nullptr, nullptr, SW_SHOWNORMAL);
}
