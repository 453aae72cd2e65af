// Counting a kick vote and sending its outcome.
#include "BCChatKickVote.h"
#include "BCChatRoom.h"
#include "BCClock.h"
#include <algorithm>

void BCChatKickVote::Start(uint32_t target)
{
    if (m_started)
        return; // a finished vote never restarts
    m_started = true;
    m_target = target;
    m_startedAt = BCClock::Milliseconds();
    m_room->BroadcastKickRequest(target);
    for (int i = 0; i < m_room->ConnectedCount(); ++i) {
        const uint32_t uin = m_room->Connected(i)->GetUin();
        if (uin != target)
            m_pending.push_back(uin);
    }
}

bool BCChatKickVote::OnVote(uint32_t voter, uint32_t target, bool inFavour)
{
    if (!m_started || m_finished || target != m_target)
        return false;
    auto it = std::find(m_pending.begin(), m_pending.end(), voter);
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    ++(inFavour ? m_for : m_against);
    FinishIfAnswered();
    return true;
}

void BCChatKickVote::OnLeft(uint32_t uin)
{
    if (!m_started || m_finished)
        return;
    if (uin == m_target) {
        m_finished = true; // nobody is left to remove
        return;
    }
    auto it = std::find(m_pending.begin(), m_pending.end(), uin);
    if (it == m_pending.end())
        return;
    m_pending.erase(it);
    FinishIfAnswered();
}

void BCChatKickVote::OnTimer()
{
    if (m_started && !m_finished && BCClock::Milliseconds() - m_startedAt >= BC_CHAT_KICK_VOTE_MS)
        Finish();
}

void BCChatKickVote::FinishIfAnswered()
{
    if (m_pending.empty())
        Finish();
}

void BCChatKickVote::Finish()
{
    m_finished = true;
    BCChatParticipant* target = m_room->FindConnected(m_target);
    if (!target)
        return; // it left before the outcome: nothing to send
    const uint8_t votesFor = uint8_t(std::min(m_for, 255));
    const uint8_t votesAgainst = uint8_t(std::min(m_against, 255));
    // A tie keeps the member.
    if (m_for > m_against) {
        m_kicked = true;
        // Leaving before the notice goes: once it is out, the member may be
        // removed at once.
        m_room->Unlist(target);
        target->m_state = BC_CHAT_LEAVING;
        m_room->AddPending(target);
        m_room->BroadcastKicked(m_target, votesFor, votesAgainst);
    } else {
        m_room->BroadcastNotKicked(m_target, votesFor, votesAgainst);
    }
}
