// The account dialogs' shared helpers.
#include "AccountHelpers.h"

CString WithoutLeadingBlanks(const CString& text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return CString(p);
}
