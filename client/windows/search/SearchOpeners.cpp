// Makers of the search, results and security dialogs for the openers table.
#include "SearchOpeners.h"

#include "BCSearchDialog.h"
#include "BCSearchResultsDialog.h"
#include "BCSecurityDialog.h"
#include "BCDialog.h"
#include "Openers.h"
#include "SearchDialogIds.h"

namespace {

CWnd* MakeSearchDialog(const BCOpenerRequest& request)
{
    return CreatedModeless(new BCSearchDialog(request.parent), IDD_SEARCH);
}

// The first user found and the search dialog it answers.
CWnd* MakeSearchResults(const BCOpenerRequest& request)
{
    auto* search = static_cast<CWnd*>(const_cast<void*>(request.data));
    return CreatedModeless(new BCSearchResultsDialog(request.user, search, nullptr, request.parent),
                           IDD_SEARCH_RESULTS);
}

CWnd* MakeSecurityDialog(const BCOpenerRequest& request)
{
    return CreatedModeless(new BCSecurityDialog(request.parent), IDD_SECURITY);
}

} // namespace

void InstallSearchWindowMakers()
{
    SetWindowMaker(KIND_SEARCH, MakeSearchDialog);
    SetWindowMaker(KIND_SEARCH_RESULTS, MakeSearchResults);
    SetWindowMaker(KIND_SECURITY, MakeSecurityDialog);
}
