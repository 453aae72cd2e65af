// Which page shows which event kind.
#include "BCEvent.h"
#include "BCEventViewerDialog.h"
#include "BCPeerRequestPage.h"
#include "EventDialogIds.h"
#include "EventPages.h"

// The caller takes over a page made with new and must pass a valid templateId, since every branch
// writes it. The id repeats what the page's constructor gives its base, as IDD_PAGE_URL does in
// BCURLPage, so a changed template has to be changed in both places.
BCEventPage* MakeEventPage(int kind, BCContact* shown, CWnd* viewer, UINT* templateId)
{
    switch (kind) {
    case EVENT_CHAT:
        *templateId = IDD_PAGE_CHAT;
        return new BCChatRequestPage(shown, viewer);
    case EVENT_FILE:
        *templateId = IDD_PAGE_FILE;
        return new BCFileRequestPage(shown, viewer);
    case EVENT_URL:
        *templateId = IDD_PAGE_URL;
        return new BCURLPage(shown, viewer);
    // The three kinds share a page, which tells them apart by the event it is shown.
    case EVENT_FUTURE_USER:
    case EVENT_AUTOADD:
    case EVENT_ADDED:
        *templateId = IDD_PAGE_ADDED;
        return new BCAddedYouPage(shown, viewer);
    case EVENT_AUTH_REQUEST:
        *templateId = IDD_PAGE_AUTH;
        return new BCAuthRequestPage(shown, viewer);
    case EVENT_EXTERNAL:
        *templateId = IDD_PAGE_EXTERNAL;
        return new BCExternalRequestPage(shown, viewer);
    case EVENT_EMAIL:
        *templateId = IDD_PAGE_EMAIL;
        return new BCEmailEventPage(shown, viewer);
    case EVENT_CONTACTS:
        *templateId = IDD_PAGE_CONTACTS;
        return new BCContactsPage(shown, viewer);
    case EVENT_BROADCAST:
        *templateId = IDD_PAGE_BROADCAST;
        return new BCBroadcastPage(shown, viewer);
    // Being the default, this branch means the function never returns null for an unknown kind.
    default:
        // Messages, authorization answers, system requests, and read only
        // every kind without a page of its own.
        *templateId = IDD_PAGE_MESSAGE;
        return new BCMessagePage(shown, viewer);
    }
}
