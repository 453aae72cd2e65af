// The nine pages of the owner preferences, in tab order. Each loads its
// controls from the owner's preferences (on refresh, or at creation),
// checks them on 1057 (nonzero refuses OK) and writes them on 1063.
#pragma once
#include "BCColorButton.h"
#include "BCExternalApp.h"
#include "BCIconListBox.h"
#include "BCImageButton.h"
#include "BCPrefsPage.h"
#include "BCTextListBox.h"
#include "ServerList.h"

// Declares the preference pages as BCPrefsPage subclasses whose edits stay in controls and members
// until OnPageForward stores them. Three of them override OnPageCheck and can so take part in
// refusing OK, and four override Refresh to load their controls again from the preferences. The
// externals and servers pages work on lists of their own, and the core's list changes reach these
// two as messages while the dialog is open, so their rows can change without a click by the user.
class BCContactListPrefsPage : public BCPrefsPage {
public:
    BCContactListPrefsPage(BCContact* owner, CWnd* parent);
    void Refresh() override;
    BOOL OnInitDialog() override;
    LRESULT OnPageCheck() override;
    LRESULT OnPageForward() override;
    COLORREF GetButtonColor(int id);

protected:
    DECLARE_MESSAGE_MAP()
    BCColorButton* Button(int id);
    void PickColor(int id);
    void OnOnline() { PickColor(1000); }
    void OnOffline() { PickColor(1007); }
    void OnAuthorize() { PickColor(1009); }
    void OnNotInList() { PickColor(1011); }
    void OnLastStatus() { PickColor(1008); }
    void OnBackground() { PickColor(1014); }
    void OnUseBackground();
    void OnAutoHide();
    void OnSpin(NMHDR* header, LRESULT* result);

    BCColorButton m_buttons[7]; // 1000, 1007, 1009, 1010, 1011, 1008, 1014
};

// The answers for files and for links are each kept as one number. With the automatic file radio
// and its minimize box checked the stored value is 2 + 8 = 10; with the refusing link radio it is
// 1.
class BCEventsPrefsPage : public BCPrefsPage {
public:
    BCEventsPrefsPage(BCContact* owner, CWnd* parent);
    void Refresh() override;
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void UpdateEnabling();
    void OnChoice() { UpdateEnabling(); }
    void OnConfigure();
    // 4, 2 or 1 by the checked radio, plus 8 for a checked "and minimize".
    int32_t OptionValue(int first, int second, int minimize) const;
    void ShowOption(int32_t value, int first, int second, int third, int minimize);
};

class BCStatusPrefsPage : public BCPrefsPage {
public:
    BCStatusPrefsPage(BCContact* owner, CWnd* parent);
    void Refresh() override;
    BOOL OnInitDialog() override;
    LRESULT OnPageCheck() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAway();
    void OnBusy();

    // These two hold the texts while the page is open. The one now being edited is stale until a
    // switch of mode or OnPageForward copies the box back into it.
    CString m_awayText;
    CString m_busyText;
    // Tells which text the shared box shows, and so which member the box must be saved to before
    // its content is replaced.
    bool m_awayMode = true;
};

class BCFileAcceptPrefsPage : public BCPrefsPage {
public:
    BCFileAcceptPrefsPage(BCContact* owner, CWnd* parent);
    void Refresh() override;
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPickFolder();

    BCImageButton m_pick;
    BCImageButton m_rootPick;
};

class BCEmailClientPrefsPage : public BCPrefsPage {
public:
    BCEmailClientPrefsPage(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override;
    void OnChoice();
    void OnBrowse();
    void OnAddEmail();
    void ShowProgramIcon();

    HICON m_icon = nullptr;
};

// The check time has to lie between 5 and 1000, and a value outside refuses OK even while the mail
// check itself is off.
class BCMailCheckPrefsPage : public BCPrefsPage {
public:
    BCMailCheckPrefsPage(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageCheck() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnCheckBox();
    void EnableByCheck();
    void OnSound();
    void OnConfigure();
    void OnCheckNow();
    void OnSpin(NMHDR* header, LRESULT* result);

    bool m_checkChanged = false;
};

class BCExternalsPrefsPage : public BCPrefsPage {
public:
    BCExternalsPrefsPage(BCContact* owner, CWnd* parent);
    ~BCExternalsPrefsPage() override;
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;
    const BCExternalAppList& GetDefinitions() const { return m_definitions; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChange();
    void OnNew();
    void OnEdit();
    void OnRemove();
    void OnUpdateList();
    LRESULT OnExternalsChanged(WPARAM add, LPARAM definition);
    BCExternalApp* Selected() const;
    void AddRow(BCExternalApp* definition);

    BCIconListBox m_list;
    BCExternalAppList m_definitions;
    bool m_changed = false;
    BCExternalApp* m_editing = nullptr;
    bool m_editingRemoved = false;
};

class BCServersPrefsPage : public BCPrefsPage {
public:
    BCServersPrefsPage(BCContact* owner, CWnd* parent);
    ~BCServersPrefsPage() override;
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChange();
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    // With add nonzero the entry stays the sender's and is copied; with add zero the handler
    // deletes it, so the sender must pass one from the heap.
    LRESULT OnServersChanged(WPARAM add, LPARAM entry);
    void UpdateButtons();
    void Append(BCServerEntry* entry);
    // Deletes the entry after taking it out of the list box and m_entries; the caller's pointer is
    // dead afterwards.
    void Forget(BCServerEntry* entry);

    // Each row's item data points to an entry of m_entries. The moves reorder only these rows, so
    // the order to store is read from here.
    BCTextListBox m_list;
    BCPtrArray m_entries; // BCServerEntry, owned until applied
    // Set by the user's add, remove and move, but not by changes the core announces. Only when it
    // is set does OnPageForward replace the owner's list.
    bool m_changed = false;
};

// Choosing the modem stores the firewall as 0 whatever it was before, because the firewall choices
// count only with a LAN.
class BCConnectionPrefsPage : public BCPrefsPage {
public:
    BCConnectionPrefsPage(BCContact* owner, CWnd* parent);
    BOOL OnInitDialog() override;
    LRESULT OnPageForward() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnType();
    void OnFirewallChoice();
    void OnFirewallSettings();

    bool m_wizardRun = false;
};
