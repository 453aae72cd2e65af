// Opening the transfer dialogs of accepted file requests with the owner's
// address, type, proxy and nickname.
#include "FileAccept.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "BCFileList.h"
#include "BCNetSettings.h"
#include "BCOwner.h"
#include "BCPeerAddress.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Framework.h"
#include "PeerRequests.h"
#include "SessionWindows.h"

namespace {

CWnd* CoreWindow()
{
    HWND command = CoreLinks().CommandWindow();
    return command ? CWnd::FromHandle(command) : nullptr;
}

// The user's address record; where the server told us nothing, what the
// peer's own packet said.
BCPeerAddress AddressOf(const BCContact& user, const BCEvent* event)
{
    BCPeerAddress address = PeerAddressOf(user);
    if (const auto* peer = dynamic_cast<const BCPeerEvent*>(event)) {
        if (!address.m_ip && !address.m_realIp) {
            address.m_ip = peer->m_ip;
            address.m_realIp = peer->m_realIp ? peer->m_realIp : peer->m_ip;
        }
        if (peer->m_connectionType)
            address.m_connectionType = peer->m_connectionType;
    }
    address.SetText(user.GetDisplayName());
    return address;
}

} // namespace

int32_t PrepareFileReceive(BCContact* requester, BCEvent* request, const char* folder, bool minimised)
{
    BCNetSettings settings;
    if (!requester || !FillOwnerSessionSettings(settings))
        return -1;
    // Only the requester's connection is taken.
    BCPeerAddress expected = AddressOf(*requester, request);
    return OpenFileReceiveDialog(CoreWindow(), &settings, folder ? folder : "", minimised, g_owner->GetDisplayName(),
                                 &expected);
}

int StartFileSend(BCContact* recipient, BCEvent* answer, BCFileList* files)
{
    auto* accepted = dynamic_cast<BCFileRequestEvent*>(answer);
    BCNetSettings settings;
    if (!recipient || !files || !accepted || !accepted->m_filePort || !FillOwnerSessionSettings(settings))
        return -1;
    auto* peer = new BCPeerAddress(AddressOf(*recipient, answer));
    // The transfer takes a copy, so that a failure leaves the caller's list whole.
    int started = OpenFileSendDialog(CoreWindow(), &settings, peer, int32_t(accepted->m_filePort), files->Clone(),
                                     recipient->GetDisplayName());
    if (started > 0)
        delete files;
    return started > 0 ? started : started == -2 ? -2 : -1;
}
