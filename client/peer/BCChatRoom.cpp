// The room: the user's own actions sent to every member, the lists, the
// transcript, the title and the auto colours.
#include "BCChatRoom.h"
#include "BCChatStreamSocket.h"
#include "BCClock.h"
#include <mmsystem.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Entries of the default palette that make the 16 standard colours.
constexpr int kPaletteEntries[BC_CHAT_AUTO_COLORS] = {0, 1, 2, 3, 4, 5, 6, 12, 7, 13, 14, 15, 16, 17, 18, 19};
constexpr int kUsableDistance = 100;

// GetPaletteEntries returns how many entries it filled, 0 on failure, so a slot whose palette
// index lies beyond that count takes the system's window text colour instead of an unset black.
void FillAutoColors(COLORREF* colors)
{
    PALETTEENTRY entries[20] = {};
    const UINT got = ::GetPaletteEntries(static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), 0, 20, entries);
    for (int i = 0; i < BC_CHAT_AUTO_COLORS; ++i) {
        const int e = kPaletteEntries[i];
        colors[i] = UINT(e) < got ? RGB(entries[e].peRed, entries[e].peGreen, entries[e].peBlue)
                                  : ::GetSysColor(COLOR_WINDOWTEXT);
    }
}

// One channel that differs by more than 100 is enough, and exactly 100 does not count. On a black
// background RGB(128,0,0) is usable, while RGB(100,100,100) is not.
bool IsUsableOn(COLORREF color, COLORREF back)
{
    return abs(int(GetRValue(color)) - int(GetRValue(back))) > kUsableDistance
           || abs(int(GetGValue(color)) - int(GetGValue(back))) > kUsableDistance
           || abs(int(GetBValue(color)) - int(GetBValue(back))) > kUsableDistance;
}

} // namespace

BCChatRoom::BCChatRoom(HWND window, BCNetSettings* settings, const char* ownerKey)
    : BCChatParticipant(this), m_window(window), m_settings(settings), m_ownerKey(ownerKey ? ownerKey : "")
{
    m_format.cbSize = sizeof m_format;
    m_format.dwMask = 0xE000000F;
    m_format.dwEffects = 0;
    m_format.yHeight = 12;
    m_format.crTextColor = RGB(255, 255, 255);
    m_format.bCharSet = DEFAULT_CHARSET;
    m_format.bPitchAndFamily = 0;
    strcpy(m_format.szFaceName, "Arial");
    m_backColor = RGB(0, 0, 0);
    m_state = BC_CHAT_CONNECTED;
    FillAutoColors(m_autoColors);
}

// The room owns its members and deletes both the connected and the pending ones here. The settings
// record belongs to the window and must still exist at this point, because saving comes first.
// Walking each list from its end keeps the lower indices valid if a deletion shortens the list.
BCChatRoom::~BCChatRoom()
{
    SaveSettings();
    SetLogging(false, nullptr);
    for (int i = m_connected.GetCount() - 1; i >= 0; --i)
        delete Connected(i);
    for (int i = m_pending.GetCount() - 1; i >= 0; --i)
        delete Pending(i);
    m_connected.RemoveAll();
    m_pending.RemoveAll();
}

// The cast gives null both for a member without a connection and for one whose connection is of
// another type, such as a running hand-shake. Callers rely on that null to pass over members that
// cannot take stream commands yet.
BCChatStreamSocket* BCChatRoom::StreamOf(BCChatParticipant* p)
{
    return dynamic_cast<BCChatStreamSocket*>(p->GetConnection());
}

// Runs send on the stream of each connected member. An except of 0 excludes nobody, so members
// without a known UIN are still served. The list must keep its members while the loop runs, since
// the index is not adjusted for a removal.
template <typename Send>
void BCChatRoom::ForEachStream(Send send, uint32_t except)
{
    for (int i = 0; i < m_connected.GetCount(); ++i) {
        BCChatParticipant* p = Connected(i);
        if (except != 0 && p->GetUin() == except)
            continue;
        if (BCChatStreamSocket* s = StreamOf(p))
            send(*s);
    }
}

// ---- Own format and actions

COLORREF BCChatRoom::GetPenColor() const { return m_format.crTextColor; }

COLORREF BCChatRoom::GetBackColor() const { return m_backColor; }

CHARFORMATA BCChatRoom::GetCharFormat() const { return m_format; }

// The colour is stored before it is sent and shown. With the override on, the members' panes are
// drawn in the room's format, so SetOverride(true) runs again to push the new value to them. The
// other format setters end the same way.
void BCChatRoom::SetPenColor(COLORREF color)
{
    m_format.crTextColor = color;
    ForEachStream([color](BCChatStreamSocket& s) { s.SendPenColor(color); });
    if (m_pane)
        m_pane->SetPenColor(color);
    if (m_ircPane && m_layout == BC_CHAT_LAYOUT_IRC)
        m_ircPane->SetPenColor(color);
    if (m_overrideFormat)
        SetOverride(true);
}

// The height is clamped before the comparison, so a request beyond the limit that lands on the
// current size sends nothing and redraws nothing.
void BCChatRoom::SetFontHeight(int32_t height, bool fromToolbar)
{
    height = ClampChatHeight(height);
    if (height == m_format.yHeight)
        return;
    m_format.yHeight = height;
    ForEachStream([height](BCChatStreamSocket& s) { s.SendFontSize(height); });
    if (m_pane)
        m_pane->SetFontHeight(height);
    // A change that began in the toolbar is not sent back to it; it already shows the choice.
    if (m_toolbar && !fromToolbar)
        m_toolbar->SelectSize(height);
    if (m_overrideFormat)
        SetOverride(true);
}

// Bits outside the mask are dropped before the value is stored, so the members, the pane and the
// toolbar all get the same masked effects.
void BCChatRoom::SetFontEffects(uint32_t effects, bool fromToolbar)
{
    effects &= BC_CHAT_EFFECT_MASK;
    m_format.dwEffects = effects;
    ForEachStream([effects](BCChatStreamSocket& s) { s.SendFontEffects(effects); });
    if (m_pane)
        m_pane->SetEffects(effects);
    if (m_toolbar && !fromToolbar)
        m_toolbar->ShowEffects(effects);
    if (m_overrideFormat)
        SetOverride(true);
}

// The old name is zeroed first and strncpy leaves the last byte alone, so a name that is too long
// is cut but still terminated. Because of that zeroing, face must not point into
// m_format.szFaceName itself.
void BCChatRoom::SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily, bool fromToolbar)
{
    memset(m_format.szFaceName, 0, sizeof m_format.szFaceName);
    strncpy(m_format.szFaceName, face, sizeof m_format.szFaceName - 1);
    m_format.bCharSet = charSet;
    m_format.bPitchAndFamily = pitchAndFamily;
    const CHARFORMATA& f = m_format;
    ForEachStream([&f](BCChatStreamSocket& s) { s.SendFont(f.szFaceName, f.bCharSet, f.bPitchAndFamily); });
    if (m_pane)
        m_pane->SetFont(f.szFaceName, f.bCharSet, f.bPitchAndFamily);
    if (m_toolbar && !fromToolbar)
        m_toolbar->SelectFace(f.szFaceName, f.bCharSet, f.bPitchAndFamily);
    if (m_overrideFormat)
        SetOverride(true);
}

void BCChatRoom::SetBackColor(COLORREF color)
{
    m_backColor = color;
    ForEachStream([color](BCChatStreamSocket& s) { s.SendBackColor(color); });
    if (m_pane)
        m_pane->SetBackground(color);
    if (m_ircPane && m_layout == BC_CHAT_LAYOUT_IRC)
        m_ircPane->SetBackground(color);
    if (m_overrideFormat)
        SetOverride(true);
}

// The flag has no meaning for the room, which shows its own format either way.
void BCChatRoom::ApplyFormat(bool)
{
    if (!m_pane)
        return;
    m_pane->ApplyFormat(this, m_format);
    m_pane->SetBackground(m_backColor);
}

// Serves both as the switch and as a refresh: the setters call it with true while the override is
// already on. Each connected member then picks its own or the room's format in ApplyFormat.
// Pending members are not touched here.
void BCChatRoom::SetOverride(bool on)
{
    m_overrideFormat = on;
    for (int i = 0; i < m_connected.GetCount(); ++i)
        Connected(i)->ApplyFormat(on);
    if (m_toolbar)
        m_toolbar->ShowOverride(on);
    if (m_ircPane && m_layout == BC_CHAT_LAYOUT_IRC)
        m_ircPane->ApplyFormat(this, m_format);
}

// Does nothing unless the window sleeps. The flag is cleared before the window calls, because
// those can send messages back into the program, and a nested call must find nothing left to do.
void BCChatRoom::BringToFront()
{
    if (!m_asleep || !m_window)
        return;
    m_asleep = false;
    if (::IsIconic(m_window))
        ::ShowWindow(m_window, SW_RESTORE);
    ::SetForegroundWindow(m_window);
}

// Only the state is kept here. Other methods compare m_layout with the IRC value before they write
// to the shared pane.
void BCChatRoom::SetLayoutState(int32_t layout)
{
    m_layout = layout;
    if (layout == BC_CHAT_LAYOUT_IRC)
        for (int i = 0; i < m_connected.GetCount(); ++i)
            Connected(i)->m_frozenFrom = -1; // live again, nothing replayed
}

void BCChatRoom::SetFocus()
{
    if (m_pane)
        m_pane->FocusText();
}

void BCChatRoom::Beep()
{
    ForEachStream([](BCChatStreamSocket& s) { s.SendBeep(); });
    if (m_enableSounds)
        ::PlaySoundA("KivChatPage", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}

// The focus state is stored even when m_sendFocus is off; the setting decides only whether the
// members hear of it.
void BCChatRoom::FocusOut()
{
    m_hasFocus = false;
    if (m_sendFocus)
        ForEachStream([](BCChatStreamSocket& s) { s.SendFocusOut(); });
}

void BCChatRoom::FocusIn()
{
    m_hasFocus = true;
    if (m_sendFocus)
        ForEachStream([](BCChatStreamSocket& s) { s.SendFocusIn(); });
}

// Each accepted key acts on the own side first and then reaches the shared send at the end, which
// carries the whole repeat count in one call. A repeated beep sounds once here, yet count beep
// codes go out. A count of zero or less does nothing.
void BCChatRoom::Character(uint8_t c, int count)
{
    if (count <= 0)
        return;
    if (c == BC_CHAT_BACKSPACE) {
        for (int i = 0; i < count; ++i)
            Backspace();
    } else if (c == BC_CHAT_NEW_LINE) {
        // The shared pane is told before AddLine, because AddLine rewinds the line buffer and the
        // finished text can no longer be read from it afterwards.
        for (int i = 0; i < count; ++i) {
            if (m_ircPane && m_layout == BC_CHAT_LAYOUT_IRC)
                m_ircPane->NewLine(this);
            AddLine(this);
        }
    } else if (c == BC_CHAT_BEEP) {
        if (m_enableSounds)
            ::PlaySoundA("KivChatPage", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
    } else if (c >= BC_CHAT_FIRST_TEXT) {
        // The base version is named explicitly; a plain call would come back to this override and
        // recurse.
        BCChatParticipant::Character(c, count);
    } else {
        return; // a code the user cannot type: nobody gets it
    }
    ForEachStream([c, count](BCChatStreamSocket& s) { s.SendRepeatedByte(c, count); });
}

void BCChatRoom::SendTextToAll(const std::string& text)
{
    if (!text.empty())
        ForEachStream([&text](BCChatStreamSocket& s) { s.SendText(text.c_str()); });
}

// Plain characters gather in m_outgoing and go out as one block at each '\r' and at the end. A
// '\n' is dropped, so "ab\r\ncd" sends "ab", one new-line code and "cd". The limit counts only the
// unsent line, since each '\r' empties it: a paste with breaks may be longer in total, but 1000
// gathered characters without one end the paste.
void BCChatRoom::Text(const char* text)
{
    for (const char* p = text; *p && m_outgoing.size() < size_t(BC_CHAT_PASTE_MAX); ++p) {
        const uint8_t c = uint8_t(*p);
        if (c == '\r') {
            // The text has to leave before the new-line code, as the receiver finishes whatever
            // line it holds when that code arrives.
            SendTextToAll(m_outgoing);
            ForEachStream([](BCChatStreamSocket& s) { s.SendRepeatedByte(BC_CHAT_NEW_LINE, 1); });
            if (m_ircPane && m_layout == BC_CHAT_LAYOUT_IRC)
                m_ircPane->NewLine(this);
            AddLine(this);
            m_outgoing.clear();
        } else if (c > BC_CHAT_FIRST_TEXT && c < 128) {
            BCChatParticipant::Character(c, 1);
            m_outgoing.push_back(char(c));
        }
    }
    SendTextToAll(m_outgoing);
    m_outgoing.clear();
}

// Clears only this side; nothing is sent. Seek(0) empties the line being typed, because a line's
// length is its buffer position.
void BCChatRoom::Clear(bool)
{
    if (m_pane)
        m_pane->ClearText();
    m_line.Seek(0);
    m_transcript.clear();
    // A frozen member remembers an index into the transcript, which has just become empty. An
    // index of 40 would point past the end, so it becomes 0, while live members keep their -1.
    for (int i = 0; i < m_connected.GetCount(); ++i)
        if (Connected(i)->m_frozenFrom >= 0)
            Connected(i)->m_frozenFrom = 0;
}

// ---- Lists

int BCChatRoom::Find(const BCPtrArray& list, const BCChatParticipant* p)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i) == p)
            return i;
    return -1;
}

// Only the pointer leaves the list; the member is not deleted and stays the caller's to handle.
// The search ends at the first hit, so a member must not stand in both lists.
bool BCChatRoom::Unlist(BCChatParticipant* p)
{
    int i = Find(m_connected, p);
    if (i >= 0) {
        m_connected.RemoveAt(i);
        return true;
    }
    i = Find(m_pending, p);
    if (i >= 0) {
        m_pending.RemoveAt(i);
        return true;
    }
    return false;
}

// A member without an address record reports UIN 0, so asking for 0 finds such a member. Callers
// should pass a real UIN.
bool BCChatRoom::HasParticipant(uint32_t uin) const
{
    for (int i = 0; i < m_connected.GetCount(); ++i)
        if (Connected(i)->GetUin() == uin)
            return true;
    for (int i = 0; i < m_pending.GetCount(); ++i)
        if (Pending(i)->GetUin() == uin)
            return true;
    return false;
}

BCChatParticipant* BCChatRoom::FindConnected(uint32_t uin) const
{
    for (int i = 0; i < m_connected.GetCount(); ++i)
        if (Connected(i)->GetUin() == uin)
            return Connected(i);
    return nullptr;
}

// A member without an address record never matches, not even a record whose fields are all zero.
BCChatParticipant* BCChatRoom::FindListed(const BCPeerEndpoint& record) const
{
    auto matches = [&record](BCChatParticipant* p) {
        const BCPeerAddress* a = p->GetAddress();
        if (!a)
            return false;
        if (record.m_uin != 0)
            return a->m_uin == record.m_uin;
        return a->m_ip == record.m_ip && a->m_port == record.m_port;
    };
    for (int i = 0; i < m_pending.GetCount(); ++i)
        if (matches(Pending(i)))
            return Pending(i);
    for (int i = 0; i < m_connected.GetCount(); ++i)
        if (matches(Connected(i)))
            return Connected(i);
    return nullptr;
}

std::string BCChatRoom::FormatTitle() const
{
    std::string title = m_settings ? m_settings->GetDisplayName() : "";
    for (int i = 0; i < m_connected.GetCount(); ++i) {
        const std::string nick = Connected(i)->GetNick();
        title += ", ";
        // The 3 keeps space for the dots, and the separator is already counted. With 240
        // characters so far, a nick of 7 makes 250 and is added; a nick of 8 makes 251, so "..."
        // takes its place and the loop ends.
        if (title.size() + nick.size() + 3 > size_t(BC_CHAT_TITLE_MAX)) {
            title += "...";
            break;
        }
        title += nick;
    }
    return title;
}

void BCChatRoom::PostClose() { ::PostMessageA(m_window, WM_CLOSE, 0, 0); }

// ---- Transcript

void BCChatRoom::AddLine(BCChatParticipant* member)
{
    // The line takes copies of nick and text, so later changes to the member do not alter it. The
    // room has no address record to give a nick, hence the display name from the settings. The
    // rewind must come last, as the text is read from that same buffer.
    BCChatLine line;
    line.member = member;
    line.nick = member == this ? (m_settings ? m_settings->GetDisplayName() : "") : member->GetNick();
    line.text = member->GetLineText();
    WriteLogLine(line);
    m_transcript.push_back(line);
    member->m_line.Seek(0);
}

void BCChatRoom::KeepNick(BCChatParticipant* member)
{
    // Has to run before the member is deleted, or the transcript would keep a dangling pointer.
    // Afterwards the lines no longer count as the member's, so MarkCleared passes over them.
    for (BCChatLine& line : m_transcript)
        if (line.member == member)
            line.member = nullptr; // the line already holds its own copy of the nick
}

void BCChatRoom::MarkCleared(BCChatParticipant* member)
{
    // The lines are flagged and not erased, so transcript indices such as m_frozenFrom stay valid.
    for (BCChatLine& line : m_transcript)
        if (line.member == member)
            line.cleared = true;
}

// ---- Auto colours

int BCChatRoom::PickAutoColor()
{
    // Picks the least used colour that stands out from the room's background. If usable entries 3,
    // 5 and 9 have 1, 0 and 0 uses, 9 is taken. If none is usable, entry 0 is taken and counted
    // all the same.
    int best = -1;
    for (int i = 0; i < BC_CHAT_AUTO_COLORS; ++i) {
        if (!IsUsableOn(m_autoColors[i], m_backColor))
            continue;
        if (best < 0 || m_autoColorUses[i] <= m_autoColorUses[best])
            best = i; // ties go to the higher index
    }
    if (best < 0)
        best = 0;
    ++m_autoColorUses[best];
    return best;
}

// An index of -1, meaning no auto colour, is ignored, and a count never drops below zero.
void BCChatRoom::ReleaseAutoColor(int index)
{
    if (index >= 0 && index < BC_CHAT_AUTO_COLORS && m_autoColorUses[index] > 0)
        --m_autoColorUses[index];
}

// Switching off zeroes all counts at once and gives each connected member -1. Switching on picks
// in list order, and each pick raises a count, which steers the next member towards another
// colour.
void BCChatRoom::SetAutoColor(bool on)
{
    if (!on)
        memset(m_autoColorUses, 0, sizeof m_autoColorUses);
    for (int i = 0; i < m_connected.GetCount(); ++i)
        Connected(i)->SetColorIndex(on ? PickAutoColor() : -1);
}

// ---- Kick outcomes

void BCChatRoom::BroadcastKickRequest(uint32_t target)
{
    // The target is left out, so the member to be voted on does not get the question.
    ForEachStream([target](BCChatStreamSocket& s) { s.SendKickRequest(target); }, target);
}

void BCChatRoom::BroadcastKicked(uint32_t target, uint8_t votesFor, uint8_t votesAgainst)
{
    ForEachStream([&](BCChatStreamSocket& s) { s.SendKicked(target, votesFor, votesAgainst); }, target);
    // The target may already be pending as leaving.
    BCChatParticipant* p = FindConnected(target);
    for (int i = 0; !p && i < m_pending.GetCount(); ++i)
        if (Pending(i)->GetUin() == target)
            p = Pending(i);
    if (BCChatStreamSocket* s = p ? StreamOf(p) : nullptr)
        s->SendYouWereKicked(votesFor, votesAgainst); // the last call: it may end the member
}

void BCChatRoom::BroadcastNotKicked(uint32_t target, uint8_t votesFor, uint8_t votesAgainst)
{
    ForEachStream([&](BCChatStreamSocket& s) { s.SendNotKicked(target, votesFor, votesAgainst); }, target);
}

// ---- Outcomes that anyone can send are taken only from a requester

void BCChatRoom::NoteKickRequest(uint32_t sender, uint32_t target)
{
    // A repeated request renews the time of its entry, so a sender and target pair has one entry
    // and can justify one outcome.
    const uint64_t now = BCClock::Milliseconds();
    for (KickRequest& r : m_kickRequests)
        if (r.sender == sender && r.target == target) {
            r.at = now;
            return;
        }
    m_kickRequests.push_back({sender, target, now});
}

// Each entry is good for one outcome; a second one about the same pair gets false. A request noted
// at 1000 ms still counts at 71000 and has expired at 71001. Expired entries met before the match
// are removed on the way.
bool BCChatRoom::TakeKickOutcome(uint32_t sender, uint32_t target)
{
    const uint64_t now = BCClock::Milliseconds();
    for (size_t i = 0; i < m_kickRequests.size(); ++i) {
        const KickRequest r = m_kickRequests[i];
        if (now - r.at > BC_CHAT_KICK_OUTCOME_MS) {
            // The decrement cancels the loop's increment, so the entry that moved into this place
            // is looked at next. At index 0 the unsigned value wraps and the increment brings it
            // back to 0.
            m_kickRequests.erase(m_kickRequests.begin() + long(i--));
            continue;
        }
        if (r.sender == sender && r.target == target) {
            m_kickRequests.erase(m_kickRequests.begin() + long(i));
            return true;
        }
    }
    return false;
}

// Only a request that will be put to the user is noted for a later outcome. After KICK_ASK_USER
// the caller must finish with AnswerKickRequest, even without a vote; otherwise the requester
// stays marked as asking and its further requests are voted against at once.
BCChatRoom::KickRequestAnswer BCChatRoom::OnKickRequest(uint32_t sender, uint32_t target)
{
    BCChatParticipant* requester = FindConnected(sender);
    if (!requester)
        return KICK_IGNORED;
    const bool asking =
        std::find(m_askingRequesters.begin(), m_askingRequesters.end(), sender) != m_askingRequesters.end();
    if (asking || !FindConnected(target)) {
        if (BCChatStreamSocket* s = StreamOf(requester))
            s->SendVoteAgainst(target);
        return KICK_AGAINST_SENT;
    }
    NoteKickRequest(sender, target);
    m_askingRequesters.push_back(sender);
    return KICK_ASK_USER;
}

void BCChatRoom::AnswerKickRequest(uint32_t sender, uint32_t target, int vote)
{
    // The mark goes first, before any early return, so a missing vote or a departed requester does
    // not leave it behind. The requester is then looked up again by UIN, as it may have left while
    // the user was deciding.
    auto it = std::find(m_askingRequesters.begin(), m_askingRequesters.end(), sender);
    if (it != m_askingRequesters.end())
        m_askingRequesters.erase(it);
    BCChatParticipant* requester = FindConnected(sender);
    BCChatStreamSocket* s = requester ? StreamOf(requester) : nullptr;
    if (!s || vote < 0)
        return;
    if (vote > 0)
        s->SendVoteFor(target);
    else
        s->SendVoteAgainst(target);
}
