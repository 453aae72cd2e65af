// The modal editors behind the preference pages: one external
// application, its parameters, a list of texts and one entry (a server
// with its port, or one text). Each changes the record it is given.
#pragma once
#include "BCDialog.h"
#include "BCPtrArray.h"
#include "PrefsDialogIds.h"

class BCExternalApp;
class BCServerEntry;

// Runs a nested editor in the dialog's slot; false when a close came
// meanwhile, after which the dialog asks itself to close again.
bool RunNestedEditor(BCDialog& holder, BCSubDialogSlot& slot, BCDialog& editor, INT_PTR* result);

class BCServerEditDialog : public BCDialog {
public:
    // A server entry (or none) with its port.
    BCServerEditDialog(BCContact* owner, UINT captionId, UINT instructionId, const BCServerEntry* entry, bool showPort,
                       CWnd* parent);
    // One text, without the port.
    BCServerEditDialog(BCContact* owner, UINT captionId, UINT instructionId, const char* text, UINT labelId,
                       CWnd* parent);

    BOOL OnInitDialog() override;
    const CString& GetAddress() const { return m_address; }
    const CString& GetPortText() const { return m_port; }
    int32_t GetPort() const { return atoi(m_port); }

protected:
    void OnOK() override;

    UINT m_captionId;
    UINT m_instructionId;
    UINT m_labelId = 0;
    CString m_address;
    CString m_port;
    bool m_showPort;
};

class BCServerListDialog : public BCDialog {
public:
    BCServerListDialog(BCContact* owner, BCPtrArray* list, UINT descriptionId, UINT editCaptionId,
                       UINT editInstructionId, const char* caption, UINT editLabelId, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL CanClose() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChange();
    void OnAdd();
    void OnDelete();
    void OnEdit();
    void OnOK() override { EndDialog(IDOK); }

    BCPtrArray* m_list; // char*, owned by the caller's record
    UINT m_descriptionId;
    UINT m_editCaptionId;
    UINT m_editInstructionId;
    CString m_caption;
    UINT m_editLabelId;
};

class BCExternalEditDialog : public BCDialog {
public:
    BCExternalEditDialog(BCContact* owner, BCExternalApp* definition, CWnd* parent);
    ~BCExternalEditDialog() override;

    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    bool IsServerSectionShown() const { return m_sectionShown; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override;
    void OnAccept();
    void OnClientServer();
    void OnBrowse() { Browse(IDC_XE_PATH, IDC_XE_ICON); }
    void OnServerBrowse() { Browse(IDC_XE_SERVER_PATH, IDC_XE_SERVER_ICON); }
    void OnVariables() { ShowVariables(IDC_XE_VARIABLES, IDC_XE_COMMAND); }
    void OnServerVariables() { ShowVariables(IDC_XE_SERVER_VARIABLES, IDC_XE_SERVER_COMMAND); }
    void OnVariable(UINT command);
    void OnServers();
    void Browse(int editId, int iconId);
    void ShowVariables(int buttonId, int editId);
    void ShowIcon(int iconId, HICON icon);
    void RefreshIcon(int editId, int iconId);
    void ShowServerSection(bool on);

    BCExternalApp* m_definition;
    int32_t m_type;
    int m_sectionHeight = 0;
    bool m_sectionShown = true;
    int m_variablesEdit = 0;
    HICON m_shownIcons[2] = {};
};

class BCExternalParamsDialog : public BCDialog {
public:
    // Edit mode: the definition's parameter lists.
    BCExternalParamsDialog(BCContact* owner, BCExternalApp* definition, CWnd* parent);
    // Choose mode: values for the request's parameters.
    BCExternalParamsDialog(BCContact* owner, BCExternalApp* definition, BCPtrArray* parameters, bool editable,
                           CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL CanClose() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnOK() override;
    void OnEdit1() { EditRow(0); }
    void OnEdit2() { EditRow(1); }
    void OnEdit3() { EditRow(2); }
    void OnServers();
    void EditRow(int row);
    void FillRow(int row);
    int RowCount() const;

    BCExternalApp* m_definition;
    BCPtrArray* m_parameters; // BCExternalParam, the caller's; null in edit mode
    bool m_editable;
};
