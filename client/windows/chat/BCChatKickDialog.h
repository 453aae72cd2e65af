// The requester's side of a vote to remove a member: pick the member, ask
// everybody else, count the answers for up to 60 s and tell the outcome.
#pragma once
#include <string>
#include "BCChatDialog.h"
#include "BCChatKickVote.h"

class BCChatRoom;
class BCChatWindow;

class BCChatKickDialog : public BCChatDialog {
public:
    BCChatKickDialog(BCChatRoom* room, BCChatWindow* window);
    ~BCChatKickDialog() override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Messages 1057 and 1058.
    void OnVote(uint32_t voter, uint32_t target, bool inFavour);
    // A member left the chat (or dropped out as a voter).
    void OnLeft(uint32_t uin);
    // Closes now, or as soon as its box is gone.
    void RequestClose();
    // The confirmation for this member (the list's item data) and, on OK,
    // the vote; false when it is not listed.
    bool Confirm(uint32_t uin);

    const BCChatKickVote& GetVote() const { return m_vote; }
    // The timer's period: each tick asks the vote whether its 60 s on the
    // clock are over.
    static constexpr UINT TIMER_ID = 1233;
    static constexpr UINT TICK_MS = 1000;

protected:
    void PostNcDestroy() override;

private:
    void StartVote(uint32_t target);
    void ShowCounts();
    // The outcome box, then the dialog goes.
    void Finish();
    int RunBox(const char* text, const char* caption, int style, uint32_t key1, uint32_t key2);

    BCChatRoom* m_room;
    BCChatWindow* m_window;
    BCChatKickVote m_vote;
    uint32_t m_selected = 0;
    BCChatDialog* m_box = nullptr;
    bool m_done = false;
    std::string m_targetNick; // kept: the target may be gone by the outcome
};
