// The openers' makers of the patch and tips dialogs.
#include "BCOwner.h"
#include "BCPatchDialog.h"
#include "BCTipsDialog.h"
#include "ClientStartup.h"
#include "CoreState.h"
#include "MainDialogIds.h"
#include "BCDialog.h"
#include "Openers.h"

namespace {

// Registers the makers through which the openers create the patch and tips windows, each unpacking
// its arguments from the generic request. For the patch dialog, data must point to five text
// pointers.
CWnd* MakePatchDialog(const BCOpenerRequest& request)
{
    auto texts = static_cast<const char* const*>(request.data);
    if (!texts)
        return nullptr;
    // One number carries two values: 2001 gives size 1000 and, from the lowest bit, flag 1.
    auto size = uint32_t(uintptr_t(request.value) >> 1);
    return CreatedModeless(new BCPatchDialog(texts[0], texts[1], texts[2], texts[3], size, uint8_t(request.value & 1),
                                             g_versionText, texts[4], request.parent, g_owner),
                           IDD_PATCH);
}

CWnd* MakeTipsDialog(const BCOpenerRequest& request)
{
    return CreatedModeless(new BCTipsDialog(request.parent), IDD_TIPS);
}

} // namespace

void InstallMainWindowMakers()
{
    SetWindowMaker(KIND_PATCH, MakePatchDialog);
    SetWindowMaker(KIND_TIPS, MakeTipsDialog);
}
