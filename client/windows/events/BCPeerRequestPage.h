// The pages of the peers' chat, file and external-application requests:
// the refuse menu, the answer sent straight to the sender, and the notice
// that a request can no longer be answered.
#pragma once
#include "BCEventPage.h"
#include "BCExternalApp.h"
#include "BCImageButton.h"
#include "BCPtrArray.h"
#include "EventDialogIds.h"
#include <string>

class BCPeerRequestPage : public BCEventPage {
public:
    BCPeerRequestPage(BCContact* shown, UINT templateId, UINT helpId, CWnd* viewer);

    // Disables the answer buttons, then tells the viewer.
    virtual void FinishRequest();
    virtual void DisableButtons() = 0;

    // A refuse-menu item: its answer, the outcome 1 and the end of the
    // request; the reason entry's Cancel answers nothing.
    void AnswerRefusal(UINT command);

protected:
    virtual void SendAnswer(uint32_t status, const char* text) = 0;
    // The refuse menu under (or above) the button.
    void OnRefuseButton(int buttonId);
    // A pop-up menu placed like the refuse menu; the chosen command or 0.
    UINT TrackUnderButton(CMenu* menu, int buttonId);
    // An event answered before it was shown is reported as not answerable.
    bool ReportIfAnswered(BCEvent* event);
    LRESULT OnRequestState(WPARAM code, LPARAM);
    DECLARE_MESSAGE_MAP()

    int16_t Sequence() const;
};

class BCChatRequestPage : public BCPeerRequestPage {
public:
    BCChatRequestPage(BCContact* shown, CWnd* viewer);
    ~BCChatRequestPage() override;
    void DisableButtons() override;

protected:
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void SendAnswer(uint32_t status, const char* text) override;
    void OnAccept();
    void OnAddToSession();
    void OnRefuse() { OnRefuseButton(IDC_CHAT_REFUSE); }
    DECLARE_MESSAGE_MAP()

    BCPtrArray m_ports;
};

class BCFileRequestPage : public BCPeerRequestPage {
public:
    BCFileRequestPage(BCContact* shown, CWnd* viewer);
    void DisableButtons() override;
    const CString& GetSaveFolder() const { return m_saveFolder; }
    // Accepts into the folder; false (nothing sent) when it has too little
    // room for the request.
    bool SaveInto(const char* folder);

protected:
    BOOL OnInitDialog() override;
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void SendAnswer(uint32_t status, const char* text) override;
    void OnSave();
    void OnSaveAs();
    void OnRefuse() { OnRefuseButton(IDC_FILE_REFUSE); }
    LRESULT OnFileWarning(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CToolTipCtrl m_toolTip;
    CString m_saveFolder;
    int m_firstShow = 1;
    CString m_savePath;
};

// The free bytes of a folder's volume; false when it cannot be asked.
typedef bool (*BCFreeSpaceQuery)(const char* folder, uint64_t* bytes);
// Null puts back the volume's own answer.
void SetFreeSpaceQuery(BCFreeSpaceQuery query);

class BCExternalRequestPage : public BCPeerRequestPage {
public:
    BCExternalRequestPage(BCContact* shown, CWnd* viewer);
    ~BCExternalRequestPage() override;
    void DisableButtons() override;
    void FinishRequest() override;
    // The owner's own definition of the request's program, or null.
    const BCExternalApp* GetLocalDefinition() const { return m_local; }

protected:
    BOOL OnInitDialog() override;
    void ShowEvent(BCEvent* event) override;
    void OnLeave() override;
    void SendAnswer(uint32_t status, const char* text) override;
    void OnAccept();
    void OnMissing();
    void OnRefuse() { OnRefuseButton(IDC_EXT_REFUSE); }
    void OnBrowse();
    // The owner's definition editor on the page's copy.
    void OnEdit();
    // The request's parameters, for viewing.
    void OnMoreOptions();
    // Enter in the location edit applies the typed path.
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

    void ApplyPath(const char* path);
    // Name, location and icon of the page's copy.
    void ShowDefinition();
    bool SenderIsServer() const;
    void ShowIcon();

    BCExternalApp* m_copy = nullptr;
    const BCExternalApp* m_local = nullptr;
    // The owner chose his own program for a request without a definition.
    bool m_ownerPicked = false;
    BCImageButton m_browse;
    CStatic m_icon;
};
