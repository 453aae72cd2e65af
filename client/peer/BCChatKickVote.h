// The requester's side of a vote to remove a member, as the kick dialog
// runs it: the request to everybody else, the count of the answers, the
// 60 s limit on the clock, and the outcome sent to all.
#pragma once
#include <cstdint>
#include <vector>

class BCChatRoom;

constexpr uint64_t BC_CHAT_KICK_VOTE_MS = 60000;

class BCChatKickVote {
public:
    explicit BCChatKickVote(BCChatRoom* room) : m_room(room) {}

    // Asks every other connected member about the target; each becomes a
    // pending voter. The requester's own vote and the target's count as
    // one for and one against.
    void Start(uint32_t target);
    // A vote (messages 1057, 1058); true when it counted.
    bool OnVote(uint32_t voter, uint32_t target, bool inFavour);
    // A member left the chat: a voter no longer counts; a target that left
    // ends the vote with nothing sent.
    void OnLeft(uint32_t uin);
    // The dialog's timer: the vote ends when its time is up.
    void OnTimer();

    bool IsStarted() const { return m_started; }
    bool IsFinished() const { return m_finished; }
    bool WasKicked() const { return m_kicked; }
    uint32_t GetTarget() const { return m_target; }
    int GetVotesFor() const { return m_for; }
    int GetVotesAgainst() const { return m_against; }
    int GetPendingCount() const { return int(m_pending.size()); }

private:
    void FinishIfAnswered();
    void Finish();

    BCChatRoom* m_room;
    std::vector<uint32_t> m_pending;
    uint32_t m_target = 0;
    uint64_t m_startedAt = 0;
    int m_for = 1;
    int m_against = 1;
    bool m_started = false;
    bool m_finished = false;
    bool m_kicked = false;
};
