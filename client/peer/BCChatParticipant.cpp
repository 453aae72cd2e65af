// A chat member's state as its connection reports it.
#include "BCChatParticipant.h"
#include "BCChatRoom.h"
#include "BCTcpConnection.h"
#include "ChatCodes.h"
#include <mmsystem.h>
#include <cstring>

namespace {

// Keeps one chat member's format, colours and current line, and passes changes on to its pane if
// it has one. Incoming text always goes into m_line, but reaches the pane only while the member is
// live; NewLine and a keeping Clear then hand the line to the room. A frozen member goes on
// collecting text, and thawing replays the part of the room's transcript that its pane did not
// show. The room is itself a participant, which explains the comparisons with m_room, and its
// override settings take precedence over the member's own format.
constexpr int kLineReserve = 500;

} // namespace

BCChatParticipant::BCChatParticipant(BCChatRoom* room) : m_room(room)
{
    m_format.cbSize = sizeof m_format;
    // When the room constructs its own participant part it passes itself, and there is nothing to
    // copy from.
    if (room && room != this) {
        m_format = room->m_format;
        m_backColor = room->m_backColor;
    }
    m_line.Reserve(kLineReserve);
}

BCChatParticipant::~BCChatParticipant()
{
    // A connection owns the address record it was given, so the record is deleted here only when
    // there is none.
    if (m_connection)
        DeleteConnection();
    else
        delete m_address; // never handed to a connection
}

void BCChatParticipant::DeleteConnection()
{
    BCTcpConnection* connection = m_connection;
    // Both pointers are cleared before the delete, so the hand-shake destructor no longer finds
    // itself here and leaves this member alone.
    m_connection = nullptr;
    m_address = nullptr; // the connection frees it
    delete connection;
}

bool BCChatParticipant::IsNameBarVisible() const { return m_room->m_nameBars || !m_hasFocus; }

COLORREF BCChatParticipant::GetPenColor() const
{
    // An automatic colour beats the room's override, which beats the member's own; an index
    // outside the table falls through.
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

void BCChatParticipant::SetPenColor(COLORREF color)
{
    m_format.crTextColor = color;
    // The colour is stored even when the pane does not show it, so GetPenColor can return it once
    // the override and automatic colours are off.
    if (m_pane && !m_room->m_overrideFormat && !m_room->m_autoColorActive)
        m_pane->SetPenColor(color);
}

void BCChatParticipant::SetFontHeight(int32_t height, bool)
{
    m_format.yHeight = ClampChatHeight(height);
    if (m_pane && !m_room->m_overrideFormat)
        m_pane->SetFontHeight(m_format.yHeight);
}

void BCChatParticipant::SetFontEffects(uint32_t effects, bool)
{
    m_format.dwEffects = effects & BC_CHAT_EFFECT_MASK;
    if (m_pane && !m_room->m_overrideFormat)
        m_pane->SetEffects(m_format.dwEffects);
}

void BCChatParticipant::SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily, bool)
{
    // Clearing first and copying one byte less keeps the name terminated; face must therefore not
    // point into m_format.
    memset(m_format.szFaceName, 0, sizeof m_format.szFaceName);
    strncpy(m_format.szFaceName, face, sizeof m_format.szFaceName - 1);
    m_format.bCharSet = charSet;
    m_format.bPitchAndFamily = pitchAndFamily;
    if (m_pane && !m_room->m_overrideFormat)
        m_pane->SetFont(m_format.szFaceName, charSet, pitchAndFamily);
}

void BCChatParticipant::SetBackColor(COLORREF color)
{
    m_backColor = color;
    // A frozen pane keeps its background until Freeze(false) sets it again.
    if (m_pane && IsLive() && !m_room->m_overrideFormat)
        m_pane->SetBackground(color);
}

void BCChatParticipant::WakeWindow(bool paneLayoutOnly)
{
    // In the IRC layout characters do not bring up the window, but a new line or a beep does.
    if (!m_room->m_asleep || (paneLayoutOnly && m_room->m_layout == BC_CHAT_LAYOUT_IRC))
        return;
    m_room->BringToFront();
}

void BCChatParticipant::Beep()
{
    WakeWindow(false);
    if (m_pane)
        m_pane->Beep();
    if (m_room->m_enableSounds)
        ::PlaySoundA("KivChatPage", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}

void BCChatParticipant::FocusOut()
{
    m_hasFocus = false;
    if (m_pane)
        m_pane->FocusOut();
}

void BCChatParticipant::FocusIn()
{
    m_hasFocus = true;
    if (m_pane)
        m_pane->FocusIn();
}

void BCChatParticipant::Character(uint8_t c, int count)
{
    for (int i = 0; i < count; ++i)
        m_line.WriteByte(c);
    if (m_pane && IsLive() && this != m_room) {
        for (int i = 0; i < count; ++i)
            m_pane->AddCharacter(c);
        WakeWindow(true);
    }
}

void BCChatParticipant::Text(const char* text)
{
    m_line.WriteBlock(text, int(strlen(text)));
    if (m_pane && IsLive() && this != m_room) {
        m_pane->Text(text);
        WakeWindow(true);
    }
}

void BCChatParticipant::Clear(bool discard)
{
    if (m_pane)
        m_pane->ClearText();
    if (discard) {
        m_line.Seek(0);
        return;
    }
    m_room->AddLine(this);
    m_room->MarkCleared(this);
}

void BCChatParticipant::ApplyFormat(bool override)
{
    if (!m_pane)
        return;
    const CHARFORMATA format = override ? m_room->GetCharFormat() : GetCharFormat();
    m_pane->ApplyFormat(this, format);
    m_pane->SetBackground(override ? m_room->GetBackColor() : m_backColor);
}

void BCChatParticipant::Backspace()
{
    if (m_line.GetPosition() > 0)
        m_line.Seek(m_line.GetPosition() - 1);
    if (m_pane && IsLive())
        m_pane->Backspace();
}

void BCChatParticipant::NewLine()
{
    if (m_pane && IsLive()) {
        m_pane->NewLine(this);
        WakeWindow(false);
    }
    m_room->AddLine(this);
}

void BCChatParticipant::SetColorIndex(int index)
{
    m_colorIndex = index;
    if (m_pane)
        m_pane->SetPenColor(GetPenColor());
}

void BCChatParticipant::Freeze(bool on)
{
    if (on) {
        if (!IsLive())
            return;
        // The unfinished line is ended first, so it lies before m_frozenFrom and is not replayed.
        if (GetLineLength() > 0)
            NewLine();
        m_frozenFrom = int(m_room->GetTranscript().size());
        return;
    }
    if (IsLive())
        return;
    const int from = m_frozenFrom;
    m_frozenFrom = -1;
    if (!m_pane)
        return;
    m_pane->SetBackground(GetBackColor());
    const auto& lines = m_room->GetTranscript();
    // Frozen at 12 lines and thawed at 15, entries 12 to 14 are checked and only this member's
    // uncleared ones written. The start is an index, so the transcript must not lose lines from
    // its front meanwhile.
    for (size_t i = size_t(from); i < lines.size(); ++i)
        if (lines[i].member == this && !lines[i].cleared) {
            m_pane->WriteText(lines[i].text.c_str());
            m_pane->WriteText("\r\n");
        }
    // The line still being typed has not been handed to the room, so it is added separately.
    m_pane->WriteText(GetLineText().c_str());
    m_pane->ScrollToEnd();
}

std::string BCChatParticipant::GetLineText() const
{
    // The write position is the length of the line, so text beyond it after a Backspace is left
    // out.
    return std::string(reinterpret_cast<const char*>(m_line.GetBuffer()), size_t(m_line.GetPosition()));
}
