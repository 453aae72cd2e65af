// The chat settings every chat window of an owner shares: read when a
// window opens, written when its room goes, under the owner's "Kiv Chat".
#include "BCChatRoom.h"
#include "ChatCodes.h"
#include "Registry.h"
#include <cstring>

namespace {

// Moves a chat room's settings between its members and the values of one registry key below the
// owner's key. Loading lays what it finds over the members, so a value that can't be read leaves
// its member as it was. Several numbers are checked or clamped on the way in, while saving writes
// the members as they stand. Both directions spell the value names out separately, so a name
// changed in one must be changed in the other. Without an owner key neither does anything.
constexpr const char* kChatKey = "Kiv Chat";

// The flag is assigned only after a successful read, so the room's default survives a missing
// value.
void ReadFlag(BCRegKey& key, const char* name, bool& flag)
{
    int value = 0;
    if (key.ReadYesNo(name, &value))
        flag = value != 0;
}

bool ReadNumber(BCRegKey& key, const char* name, DWORD& value) { return key.ReadDword(name, &value) != 0; }

} // namespace

void BCChatRoom::LoadSettings()
{
    if (m_ownerKey.empty())
        return;
    BCRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, m_ownerKey.c_str(), kChatKey))
        return;
    DWORD n = 0;
    if (ReadNumber(key, "Pen Color", n))
        m_format.crTextColor = n;
    if (ReadNumber(key, "Back Color", n))
        m_backColor = n;
    // Only the four known layouts are taken; another number leaves the current layout in place.
    if (ReadNumber(key, "State", n)
        && (n == DWORD(BC_CHAT_LAYOUT_HORIZONTAL) || n == DWORD(BC_CHAT_LAYOUT_VERTICAL)
            || n == DWORD(BC_CHAT_LAYOUT_SPLIT) || n == DWORD(BC_CHAT_LAYOUT_IRC)))
        m_layout = int32_t(n);
    ReadFlag(key, "Send Focus", m_sendFocus);
    ReadFlag(key, "Enable Sounds", m_enableSounds);
    ReadFlag(key, "Name Bars", m_nameBars);
    ReadFlag(key, "Always On Top", m_alwaysOnTop);
    ReadFlag(key, "AutoColor", m_autoColorSetting);
    ReadFlag(key, "OverRide Format", m_overrideFormat);
    ReadFlag(key, "Show Toolbar", m_showToolbar);
    char text[256] = {};
    // The buffer is shared by the three string reads, but the face name is limited to the 32 bytes
    // its field holds. An empty name counts as absent.
    if (key.ReadString("New Font Name", text, BC_CHAT_FACE_SIZE) && text[0]) {
        // Clearing the whole field and copying one byte less than its size keeps the name
        // terminated and leaves no tail of a longer old name.
        memset(m_format.szFaceName, 0, sizeof m_format.szFaceName);
        strncpy(m_format.szFaceName, text, sizeof m_format.szFaceName - 1);
    }
    if (ReadNumber(key, "Char Set", n))
        m_format.bCharSet = uint8_t(n);
    if (ReadNumber(key, "Font Pitch", n))
        m_format.bPitchAndFamily = uint8_t(n);
    // The upper limit is tested while the number is still unsigned: 0xFFFFFFFF gives 999, where a
    // cast first would make it -1 and clamp it to 1. A stored 0 becomes 1.
    if (ReadNumber(key, "New Font Height", n))
        m_format.yHeight = ClampChatHeight(n > DWORD(BC_CHAT_MAX_HEIGHT) ? BC_CHAT_MAX_HEIGHT : int32_t(n));
    if (ReadNumber(key, "Font Effects", n))
        m_format.dwEffects = n & BC_CHAT_EFFECT_MASK;
    if (key.ReadString("New LogFile name", text, sizeof text) && text[0])
        m_logFileName = text;
    // Capped before the cast, so a huge stored number can't turn into a negative width.
    if (ReadNumber(key, "IRCListWidth", n))
        m_ircListWidth = n > 100 ? 100 : int(n);
    if (key.ReadString("New SaveFile name", text, sizeof text) && text[0])
        m_saveFileName = text;
    // Each colour has its own value, "AutoColor 0" and so on; the plain "AutoColor" above is the
    // flag. A colour that isn't stored keeps its present entry.
    for (int i = 0; i < BC_CHAT_AUTO_COLORS; ++i) {
        char name[32];
        wsprintfA(name, "AutoColor %d", i);
        if (ReadNumber(key, name, n))
            m_autoColors[i] = n;
    }
}

void BCChatRoom::SaveSettings()
{
    if (m_ownerKey.empty())
        return;
    BCRegKey key;
    if (!key.Create(HKEY_CURRENT_USER, m_ownerKey.c_str(), kChatKey))
        return;
    key.WriteDword("Pen Color", m_format.crTextColor);
    key.WriteDword("Back Color", m_backColor);
    key.WriteYesNo("Send Focus", m_sendFocus);
    key.WriteYesNo("Enable Sounds", m_enableSounds);
    key.WriteYesNo("Name Bars", m_nameBars);
    key.WriteYesNo("Always On Top", m_alwaysOnTop);
    key.WriteYesNo("AutoColor", m_autoColorSetting);
    key.WriteYesNo("OverRide Format", m_overrideFormat);
    key.WriteYesNo("Show Toolbar", m_showToolbar);
    key.WriteDword("State", DWORD(m_layout));
    key.WriteString("New Font Name", m_format.szFaceName);
    key.WriteDword("Char Set", m_format.bCharSet);
    key.WriteDword("IRCListWidth", DWORD(m_ircListWidth));
    key.WriteDword("Font Pitch", m_format.bPitchAndFamily);
    key.WriteDword("New Font Height", DWORD(m_format.yHeight));
    key.WriteDword("Font Effects", m_format.dwEffects);
    // An empty file name is not written, so a name stored earlier stays in the registry.
    if (!m_logFileName.empty())
        key.WriteString("New LogFile name", m_logFileName.c_str());
    if (!m_saveFileName.empty())
        key.WriteString("New SaveFile name", m_saveFileName.c_str());
    for (int i = 0; i < BC_CHAT_AUTO_COLORS; ++i) {
        char name[32];
        wsprintfA(name, "AutoColor %d", i);
        key.WriteDword(name, m_autoColors[i]);
    }
}
