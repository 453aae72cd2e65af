// Opening the address book: the core's tree is built around the contacts,
// the frame made and fed the root.
#include "AddressBookOpeners.h"

#include "AddressBook.h"
#include "BCContact.h"
#include "BCPhoneFrame.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"

namespace {

// Wider screens get the larger window.
constexpr int LARGE_SCREEN_WIDTH = 800;

CWnd* MakeAddressBook(const BCOpenerRequest&)
{
    PrepareAddressBook(&g_contacts);
    auto* frame = new BCPhoneFrame;
    // A frame that fails has deleted itself.
    if (!frame->CreateFrame(::GetSystemMetrics(SM_CXSCREEN) > LARGE_SCREEN_WIDTH)) {
        SaveAndClearAddressBook();
        return nullptr;
    }
    frame->SendMessage(BC_MSG_ADDRESS_NODE_ADDED, 0, reinterpret_cast<LPARAM>(&g_addressRoot));
    return frame;
}

// A user leaves the address book the way he leaves the contact list.
void DeleteBookUser(BCContact* user) { DeleteContact(user, 1, 1); }

} // namespace

void InstallAddressBookWindowMakers()
{
    SetKnownUserLookup(&FindAnyUserByUin);
    SetAddressUserDeleter(&DeleteBookUser);
    SetAddressBookClearingHook(&BCPhoneFrame::LetGoOfTheBook);
    SetWindowMaker(KIND_ADDRESS_BOOK, MakeAddressBook);
}
