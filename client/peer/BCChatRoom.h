// The local user's side of a chat: the own format and colours, the
// members whose hand-shake is complete and those still pending, the
// transcript of finished lines, the title and the auto-colour table. The
// room is itself a participant: its operations are the user's actions,
// which go out to every connected member.
#pragma once
#include "BCChatParticipant.h"
#include "BCNetSettings.h"
#include "BCPtrArray.h"
#include <cstdio>
#include <string>
#include <vector>

class BCChatStreamSocket;

// Layouts of a chat window.
constexpr int32_t BC_CHAT_LAYOUT_HORIZONTAL = 17;
constexpr int32_t BC_CHAT_LAYOUT_VERTICAL = 257;
constexpr int32_t BC_CHAT_LAYOUT_SPLIT = 4097;
constexpr int32_t BC_CHAT_LAYOUT_IRC = 0x10000;

constexpr int BC_CHAT_TITLE_MAX = 250;
constexpr int BC_CHAT_PASTE_MAX = 1000;
constexpr int BC_CHAT_AUTO_COLORS = 16;
// The vote's 60 s and 10 s for the outcome to travel.
constexpr uint64_t BC_CHAT_KICK_OUTCOME_MS = 70000;

struct BCChatLine {
    BCChatParticipant* member; // null once it left
    std::string nick;
    std::string text;
    bool cleared = false;
};

class BCChatRoom : public BCChatParticipant {
public:
    // The window gets the room's events; the settings are the owner's
    // network record, owned by the window.
    BCChatRoom(HWND window, BCNetSettings* settings, const char* ownerKey = "");
    // Saves the settings first.
    ~BCChatRoom() override;

    // The user's own actions: stored, shown and sent to every member.
    COLORREF GetPenColor() const override;
    COLORREF GetBackColor() const override;
    CHARFORMATA GetCharFormat() const override;
    void SetPenColor(COLORREF color) override;
    void SetFontHeight(int32_t height, bool fromToolbar) override;
    void SetFontEffects(uint32_t effects, bool fromToolbar) override;
    void SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily, bool fromToolbar) override;
    void SetBackColor(COLORREF color) override;
    void Beep() override;
    void FocusOut() override;
    void FocusIn() override;
    // A typed key, repeated count times.
    void Character(uint8_t c, int count) override;
    // Pasted text.
    void Text(const char* text) override;
    void Clear(bool discard) override;
    void ApplyFormat(bool override) override;
    // OverRide Format: every member shown in the own format.
    void SetOverride(bool on);
    // A sleeping window is restored and shown.
    void BringToFront();
    void SetLayoutState(int32_t layout);
    // The keyboard focus to the own pane.
    void SetFocus();

    // The chat settings under the owner's key, "Kiv Chat".
    void LoadSettings();
    void SaveSettings();
    // On with a file name: a new log with its header; off: the trailer.
    void SetLogging(bool on, const char* fileName);
    bool IsLogging() const { return m_log != nullptr; }
    void SetSaveFileName(const char* name) { m_saveFileName = name; }
    // Writes the transcript with its frame; false when the file cannot be
    // opened.
    bool SaveBuffer(const char* path);
    const std::string& GetLogFileName() const { return m_logFileName; }
    const std::string& GetSaveFileName() const { return m_saveFileName; }
    const std::string& GetOwnerKey() const { return m_ownerKey; }

    bool HasParticipant(uint32_t uin) const;
    // By UIN when it is not 0, else by address and chat port; pending
    // first, then connected.
    BCChatParticipant* FindListed(const BCPeerEndpoint& record) const;
    BCChatParticipant* FindConnected(uint32_t uin) const;
    bool IsEmpty() const { return m_connected.GetCount() == 0; }
    std::string FormatTitle() const;
    // Posts WM_CLOSE to the chat window.
    void PostClose();

    // The member's current line becomes a transcript line.
    void AddLine(BCChatParticipant* member);
    // A leaving member's lines keep a copy of its nick.
    void KeepNick(BCChatParticipant* member);
    int PickAutoColor();
    void ReleaseAutoColor(int index);
    void SetAutoColor(bool on);

    void BroadcastKickRequest(uint32_t target);
    // Code 9 to the others, code 14 to the target.
    void BroadcastKicked(uint32_t target, uint8_t votesFor, uint8_t votesAgainst);
    void BroadcastNotKicked(uint32_t target, uint8_t votesFor, uint8_t votesAgainst);

    // A member asked for a vote on target: the outcome it sends for the
    // same target counts for the vote's time and a margin.
    void NoteKickRequest(uint32_t sender, uint32_t target);
    // Whether an outcome (codes 9, 15) from sender about target follows
    // such a request in time; the request is used up.
    bool TakeKickOutcome(uint32_t sender, uint32_t target);

    // A member's request for a kick vote (message 1059): ignored from one
    // not connected; answered against at once for an unknown target or
    // while that member's earlier question is still open; else the user
    // is to be asked.
    enum KickRequestAnswer { KICK_IGNORED, KICK_AGAINST_SENT, KICK_ASK_USER };
    KickRequestAnswer OnKickRequest(uint32_t sender, uint32_t target);
    // The user's answer to that question: 1 for, 0 against, -1 none (the
    // window is closing); sent when the requester is still here.
    void AnswerKickRequest(uint32_t sender, uint32_t target, int vote);

    int ConnectedCount() const { return m_connected.GetCount(); }
    BCChatParticipant* Connected(int i) const { return static_cast<BCChatParticipant*>(m_connected.GetAt(i)); }
    int PendingCount() const { return m_pending.GetCount(); }
    BCChatParticipant* Pending(int i) const { return static_cast<BCChatParticipant*>(m_pending.GetAt(i)); }
    void AddConnected(BCChatParticipant* p) { m_connected.Add(p); }
    void AddPending(BCChatParticipant* p) { m_pending.Add(p); }
    // Takes the member out of both lists; true when it was in one.
    bool Unlist(BCChatParticipant* p);

    HWND GetWindow() const { return m_window; }
    void SetWindow(HWND window) { m_window = window; }
    BCNetSettings* GetSettings() const { return m_settings; }
    const std::vector<BCChatLine>& GetTranscript() const { return m_transcript; }

    // Marks every transcript line of the member cleared.
    void MarkCleared(BCChatParticipant* member);

    BCChatToolbarView* m_toolbar = nullptr;
    // The shared text pane of the IRC layout.
    BCChatPaneView* m_ircPane = nullptr;
    bool m_asleep = false;
    bool m_alwaysOnTop = false;
    bool m_showToolbar = true;
    bool m_autoColorSetting = false;
    int m_ircListWidth = 10;
    bool m_enableSounds = true;
    bool m_nameBars = true;
    // While nobody is connected, the only member that may join: the one
    // invited or inviting (0 when the launcher named nobody).
    uint32_t m_expectedUin = 0;
    bool m_sendFocus = true;
    bool m_overrideFormat = false;
    bool m_autoColorActive = false;
    int32_t m_layout = BC_CHAT_LAYOUT_SPLIT;
    COLORREF m_autoColors[BC_CHAT_AUTO_COLORS] = {};
    int m_autoColorUses[BC_CHAT_AUTO_COLORS] = {};

private:
    // The stream of a connected member, null while its hand-shake runs.
    static BCChatStreamSocket* StreamOf(BCChatParticipant* p);
    template <typename Send>
    void ForEachStream(Send send, uint32_t except = 0);
    void SendTextToAll(const std::string& text);
    static int Find(const BCPtrArray& list, const BCChatParticipant* p);

    struct KickRequest {
        uint32_t sender;
        uint32_t target;
        uint64_t at; // ms, from the clock
    };
    std::vector<KickRequest> m_kickRequests;
    std::vector<uint32_t> m_askingRequesters; // a question of theirs is open
    void WriteLogLine(const BCChatLine& line);

    HWND m_window;
    BCNetSettings* m_settings;
    std::string m_ownerKey;
    std::string m_logFileName = "KivChatLog.txt";
    std::string m_saveFileName = "KivChatSave.txt";
    FILE* m_log = nullptr;
    std::string m_outgoing;
    std::vector<BCChatLine> m_transcript;
    BCPtrArray m_connected;
    BCPtrArray m_pending;
};
