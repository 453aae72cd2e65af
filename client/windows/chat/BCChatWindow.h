// The window of one multi-party chat: it listens for and holds the chat's
// connections, owns the room, the panes, the toolbar, the waiting and kick
// dialogs and the chat's message boxes, turns the sockets' events into
// members arriving and leaving, and carries the menu commands. The core
// keeps every chat window in its chat list while it exists.
#pragma once
#include "BCChatRoom.h"
#include "BCListenerWnd.h"
#include "BCPaneGrid.h"
#include "BCSplitterWnd.h"
#include "ChatCodes.h"
#include <cstdint>
#include <vector>

class BCChatDialog;
class BCChatInfoDialog;
class BCChatKickDialog;
class BCChatPane;
class BCChatToolbar;
class BCChatUserList;
class BCUserDropTarget;

class BCChatWindow : public BCListenerWnd {
public:
    // The owner window (the command window) gets the listener's reports;
    // the settings are copied; the owner's key holds "Kiv Chat".
    BCChatWindow(CWnd* owner, BCNetSettings* settings, const char* ownerKey);
    ~BCChatWindow() override;

    // The chat's first member, the host this window joins; 0 on failure.
    int ConnectToHost(BCPeerAddress* peer);
    void ShowStartDialog(int minimised);
    // While nobody is connected, only this member may join.
    void ExpectMember(uint32_t uin) { m_room->m_expectedUin = uin; }
    const char* GetChatName() const { return m_title.c_str(); }
    // The listening socket's port in network byte order.
    uint16_t GetListenPort() const;
    BCChatRoom* GetRoom() { return m_room; }

    // Runs a chat box modally, registered under the two keys while it is up.
    int RunMessageBox(BCChatDialog& box, uint32_t key1, uint32_t key2);
    // A box of the text and caption; style 0 is OK alone.
    int ShowChatBox(const char* text, const char* caption, int style, uint32_t key1, uint32_t key2);
    // Tells every box under the keys to close (either key matches one UIN).
    void CloseBoxes(uint32_t uin);
    void CloseBoxes(uint32_t key1, uint32_t key2);
    int GetBoxCount() const { return int(m_boxes.size()); }

    // The layout menu's switch.
    void SwitchLayout(int32_t state);
    void OpenKickDialog();

    BCChatToolbar* GetToolbar() const { return m_toolbar; }
    BCChatKickDialog* GetKickDialog() const { return m_kickDialog; }
    BCChatInfoDialog* GetInfoDialog() const { return m_infoDialog; }
    BCPaneGrid& GetPaneGrid() { return m_grid; }
    BCSplitterWnd* GetSplitter() const { return m_splitter; }
    BCChatUserList* GetUserList() const { return m_userList; }
    BCChatPane* GetSharedPane() const { return m_sharedPane; }
    BCChatPane* GetOwnPane() const { return m_ownPane; }
    int GetInputHeight() const { return m_inputHeight; }
    bool IsClosing() const { return m_closing; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BCListenSocket* CreateListenSocket(UINT message, HWND window) override;
    void OnConnectionAccepted(BCTcpConnection* connection) override;
    void PostNcDestroy() override;

private:
    struct Box {
        uint32_t key1;
        uint32_t key2;
        BCChatDialog* box;
    };

    void OnCreate();
    void OnChatEvent(WPARAM code, LPARAM value);
    void OnSize(UINT type);
    void OnClose();
    void OnDestroy();
    void DrainConnectionReports();
    void OnActivate(UINT state);
    void OnInitMenu(HMENU menu);
    bool OnCommand(UINT id);
    void OnKickRequest(uint32_t sender, uint32_t target);
    void OnKickOutcome(WPARAM code, BCChatVoteRecord* record);
    void OnYouWereKicked(LPARAM votes);
    void OnLastUserLeft();
    void OnInputHeight(int height);

    void ConnectToParticipants();
    bool Connect(BCChatParticipant* p, int32_t state);
    void OnHandshakeDone(BCChatParticipant* p);
    void AddParticipantPane(BCChatParticipant* p);
    void RemoveParticipant(BCChatParticipant* p);
    // A member that never became one: out of the lists, deleted once its
    // socket's callback has returned.
    void DiscardLater(BCChatParticipant* p);
    void ReapDiscarded();
    // Connected -> pending, leaving.
    void MarkLeaving(BCChatParticipant* p);
    void ReleaseUser(BCChatParticipant* p);

    BCChatPane* NewPane(int kind, BCChatParticipant* member);
    void BuildPaneLayout(int32_t state);
    void BuildIrcLayout();
    void DestroyPaneLayout();
    void DestroyIrcLayout();
    void DestroyLayouts();
    void PlaceChildren();
    void StoreListWidth();
    int ToolbarBottom() const;
    void UpdateTitle();
    void RestoreFocus(HWND previous);
    void CancelModes();
    void ShowWindowIfHidden();

    void ToggleLogging();
    void SaveBufferCommand();
    void FontDialog();
    void ColorDialog(bool back);
    void HelpIndex();
    void About();
    void Sleep();

    BCChatRoom* m_room;
    std::string m_title;
    BCChatToolbar* m_toolbar = nullptr;
    int m_toolbarHeight = 0;
    int m_inputHeight = 15;
    BCSplitterWnd* m_splitter = nullptr;
    BCPaneGrid m_grid;
    bool m_gridMade = false;
    BCChatPane* m_ownPane = nullptr;
    BCChatPane* m_sharedPane = nullptr;
    BCChatPane* m_inputPane = nullptr;
    BCChatUserList* m_userList = nullptr;
    std::vector<Box> m_boxes;
    int m_closingCount = 0;
    bool m_closing = false;
    BCChatInfoDialog* m_infoDialog = nullptr;
    BCChatKickDialog* m_kickDialog = nullptr;
    bool m_beingKicked = false;
    BCUserDropTarget* m_dropTarget = nullptr;
    int64_t m_startTime = 0;
    // Members whose socket is still inside its callback, and those gone
    // whose pane stays on screen.
    std::vector<BCChatParticipant*> m_discarded;
    std::vector<BCChatParticipant*> m_departed;
};
