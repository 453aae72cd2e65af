// The pages' one way into the user account sheet.
#include "AccountSheetOpener.h"

BCAccountSheetRunner g_accountSheetRunner = nullptr;

INT_PTR OpenAccountSheet(BCSheetOpening& opening, CWnd* parent)
{
    return g_accountSheetRunner ? g_accountSheetRunner(opening, parent) : IDCANCEL;
}
