// The tests' application object, owner and registry.
#include "SpineTestSupport.h"

#include "PendingRequests.h"
#include "Registry.h"
#include "SharedGdiResources.h"

namespace {
void DeleteOwnerKey()
{
    std::string key = g_ownerKey;
    if (!key.empty() && key.back() == '\\')
        key.pop_back();
    DeleteRegTree(HKEY_CURRENT_USER, key.c_str());
}
} // namespace

void SpineTest::SetUp()
{
    static const bool gdi = CreateSharedGdiResources() != 0;
    ASSERT_TRUE(gdi);
    SetOwnerKey(TEST_OWNER_UIN);
    DeleteOwnerKey();
    TestApp().Reset();
}

void SpineTest::TearDown()
{
    guidriver::PumpPending();
    g_pendingRequests.ForgetAll();
    DeleteOwnerKey();
    SetOwnerKey(0);
}

long long SpineTest::StoredPlacement(const char* name) const
{
    DWORD value = 0;
    return ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Windows", name, &value) ? (long long)value : -1;
}

void SpineTest::StorePlacement(const char* name, DWORD value) const
{
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Windows", name, value);
}

bool PumpUntilGone(HWND hWnd)
{
    return guidriver::PumpUntil([hWnd] { return !::IsWindow(hWnd); }, 3000);
}
