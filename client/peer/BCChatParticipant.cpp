// A chat member's state as its connection reports it.
#include "BCChatParticipant.h"
#include "BCChatRoom.h"
#include "BCTcpConnection.h"
#include <mmsystem.h>
#include <cstring>

namespace {

constexpr int kLineReserve = 500;

} // namespace

BCChatParticipant::BCChatParticipant(BCChatRoom* room) : m_room(room)
{
    m_format.cbSize = sizeof m_format;
    if (room && room != this) {
        m_format = room->m_format;
        m_backColor = room->m_backColor;
    }
    m_line.Reserve(kLineReserve);
}

BCChatParticipant::~BCChatParticipant()
{
    if (m_connection)
        DeleteConnection();
    else
        delete m_address; // never handed to a connection
}

void BCChatParticipant::DeleteConnection()
{
    BCTcpConnection* connection = m_connection;
    m_connection = nullptr;
    m_address = nullptr; // the connection frees it
    delete connection;
}

bool BCChatParticipant::IsNameBarVisible() const { return m_room->m_nameBars || !m_hasFocus; }

COLORREF BCChatParticipant::GetPenColor() const
{
    if (m_room->m_autoColorActive && m_colorIndex >= 0 && m_colorIndex < BC_CHAT_AUTO_COLORS)
        return m_room->m_autoColors[m_colorIndex];
    if (m_room->m_overrideFormat)
        return m_room->m_format.crTextColor;
    return m_format.crTextColor;
}

COLORREF BCChatParticipant::GetBackColor() const
{
    return m_room->m_overrideFormat ? m_room->m_backColor : m_backColor;
}

CHARFORMATA BCChatParticipant::GetCharFormat() const
{
    CHARFORMATA f = m_room->m_overrideFormat ? m_room->m_format : m_format;
    f.crTextColor = GetPenColor();
    return f;
}

void BCChatParticipant::SetPenColor(COLORREF color) { m_format.crTextColor = color; }

void BCChatParticipant::SetFontHeight(int32_t height, bool) { m_format.yHeight = height; }

void BCChatParticipant::SetFontEffects(uint32_t effects, bool) { m_format.dwEffects = effects; }

void BCChatParticipant::SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily, bool)
{
    memset(m_format.szFaceName, 0, sizeof m_format.szFaceName);
    strncpy(m_format.szFaceName, face, sizeof m_format.szFaceName - 1);
    m_format.bCharSet = charSet;
    m_format.bPitchAndFamily = pitchAndFamily;
}

void BCChatParticipant::SetBackColor(COLORREF color) { m_backColor = color; }

void BCChatParticipant::Beep()
{
    if (m_room->m_enableSounds)
        ::PlaySoundA("KivChatPage", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}

void BCChatParticipant::FocusOut() { m_hasFocus = false; }

void BCChatParticipant::FocusIn() { m_hasFocus = true; }

void BCChatParticipant::Character(uint8_t c, int count)
{
    for (int i = 0; i < count; ++i)
        m_line.WriteByte(c);
}

void BCChatParticipant::Text(const char* text) { m_line.WriteBlock(text, int(strlen(text))); }

void BCChatParticipant::Clear(bool discard)
{
    if (discard) {
        m_line.Seek(0);
        return;
    }
    m_room->AddLine(this);
    m_room->MarkCleared(this);
}

void BCChatParticipant::Backspace()
{
    if (m_line.GetPosition() > 0)
        m_line.Seek(m_line.GetPosition() - 1);
}

void BCChatParticipant::NewLine() { m_room->AddLine(this); }

std::string BCChatParticipant::GetLineText() const
{
    return std::string(reinterpret_cast<const char*>(m_line.GetBuffer()), size_t(m_line.GetPosition()));
}
