// The send dialogs' text helpers.
#include "SendTexts.h"

CString TrimLeadingBlanks(const CString& text)
{
    const char* p = text;
    // The terminating zero is none of these four, so an all-blank text stops there and comes back
    // empty.
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return CString(p);
}

CString JoinUrlText(const CString& description, const CString& url)
{
    CString text = description;
    text += char(0xFE);
    text += url;
    return text;
}
