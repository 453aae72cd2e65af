// One member of a chat as this client sees it: its format and colours, its
// line being typed, its connection and the room it belongs to. What its
// connection reads arrives here; the room overrides the same operations
// as the user's own actions.
#pragma once
#include "BCPeerAddress.h"
#include "ChatViews.h"
#include "ZCMemoryStream.h"
#include <windows.h>
#include <richedit.h>
#include <cstdint>
#include <string>

class BCChatRoom;
class BCTcpConnection;

enum BCChatParticipantState : int32_t {
    BC_CHAT_LISTED = 0,
    BC_CHAT_CONNECTING = 1,
    BC_CHAT_FAILED = 2,
    BC_CHAT_CONNECTED = 3,
    BC_CHAT_LEAVING = 5,
};

class BCChatParticipant {
public:
    // With a room: the room's format, state 0, focus, live, no connection.
    explicit BCChatParticipant(BCChatRoom* room);
    virtual ~BCChatParticipant();
    BCChatParticipant(const BCChatParticipant&) = delete;
    BCChatParticipant& operator=(const BCChatParticipant&) = delete;

    virtual bool IsNameBarVisible() const;
    virtual COLORREF GetPenColor() const;
    virtual COLORREF GetBackColor() const;
    virtual CHARFORMATA GetCharFormat() const;
    virtual void SetPenColor(COLORREF color);
    virtual void SetFontHeight(int32_t height, bool fromToolbar);
    virtual void SetFontEffects(uint32_t effects, bool fromToolbar);
    virtual void SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily, bool fromToolbar);
    virtual void SetBackColor(COLORREF color);
    virtual void Beep();
    virtual void FocusOut();
    virtual void FocusIn();
    virtual void Character(uint8_t c, int count);
    virtual void Text(const char* text);
    virtual void Clear(bool discard);
    // Sends the member's format (or, with the flag, the room's) and
    // background to its pane.
    virtual void ApplyFormat(bool override);

    void Backspace();
    void NewLine();
    // Stores the index and tells the pane the pen colour it gives.
    void SetColorIndex(int index);
    // The pane stops following (on) or catches up with the transcript.
    void Freeze(bool on);
    bool IsLive() const { return m_frozenFrom < 0; }

    // The connection now serving this member (or null); the old one is not
    // deleted here.
    void SetConnection(BCTcpConnection* connection) { m_connection = connection; }
    BCTcpConnection* GetConnection() const { return m_connection; }
    // Deletes the connection, which frees the shared address record.
    void DeleteConnection();
    void SetAddress(BCPeerAddress* address) { m_address = address; }
    BCPeerAddress* GetAddress() const { return m_address; }
    uint32_t GetUin() const { return m_address ? m_address->m_uin : 0; }
    const char* GetNick() const { return m_address ? m_address->GetText() : ""; }

    int32_t m_state = BC_CHAT_LISTED;
    bool m_hasFocus = true;
    CHARFORMATA m_format = {};
    uint32_t m_chatVersion = 0;
    BCChatPaneView* m_pane = nullptr;
    BCChatRoom* m_room;
    ZCMemoryStream m_line;
    COLORREF m_backColor = 0;
    int m_colorIndex = -1;
    int m_frozenFrom = -1;

    std::string GetLineText() const;
    int GetLineLength() const { return m_line.GetPosition(); }

protected:
    // A sleeping window comes back when the member shows activity.
    void WakeWindow(bool paneLayoutOnly);

    BCPeerAddress* m_address = nullptr;
    BCTcpConnection* m_connection = nullptr;
};
