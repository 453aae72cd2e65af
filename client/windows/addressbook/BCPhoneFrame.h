// The address book window: a frame split into the tree of folders and
// users on the left and the selected user's details on the right. The core
// opens it (window kind 2020 in the owner's list) and tells it about
// changes; closing it saves and frees the core's address book.
#pragma once
#include "BCSplitterWnd.h"
#include "Framework.h"

class BCAddressNode;
class BCPhoneDetailsView;
class BCPhoneTreeView;

class BCPhoneFrame : public CFrameWnd {
public:
    BCPhoneFrame() = default;
    ~BCPhoneFrame() override;

    // A popup with caption, system menu and minimise box and menu 238.
    BOOL CreateFrame(bool large);

    BCPhoneTreeView* GetTree() const { return m_tree; }
    BCPhoneDetailsView* GetDetails() const { return m_details; }
    BCSplitterWnd* GetSplitter() { return &m_splitter; }

    // Asks for the file to import or export; false when the user cancels.
    virtual bool ChooseBookFile(bool open, CString& path);
    void Import();
    void Export();

    void RecalcLayout() override;
    // The core clears the book under the window (another owner signs in):
    // the items go at once, and the close that follows saves nothing.
    static void LetGoOfTheBook();
    BOOL OnCmdMsg(UINT id, int code, KivMsg* message) override;

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCT create);
    void OnClose();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnImport() { Import(); }
    void OnExport() { Export(); }
    void OnCloseCommand() { OnClose(); }
    LRESULT OnNodeAdded(WPARAM, LPARAM node);
    LRESULT OnNodeDeleted(WPARAM, LPARAM node);
    LRESULT OnShowUser(WPARAM, LPARAM user);
    LRESULT OnUserMoved(WPARAM, LPARAM node);
    LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    LRESULT OnCloseRequest(WPARAM, LPARAM);
    void OnDestroy();

    BCSplitterWnd m_splitter;
    BCPhoneTreeView* m_tree = nullptr; // views delete themselves
    BCPhoneDetailsView* m_details = nullptr;
    bool m_closing = false;
    bool m_letGo = false;
    // The one open window (one owner signs in at a time).
    static BCPhoneFrame* s_open;
};
