// The editor of one external application: its name, program and command
// line, and for a client-server application the server side with its
// default servers.
#include "BCExternalApp.h"
#include "BCPrefsPage.h"
#include "MessageBoxes.h"
#include "PrefsEditors.h"
#include "TextHelpers.h"

// Fills the controls from one application definition and writes the fields back only in OnAccept,
// once the required ones are present. The type is held in m_type meanwhile and decides which
// controls are shown and whether the server part at the bottom is open. The program and server
// sides share Browse, ShowVariables and RefreshIcon, which are told the control ids to work on.
// The server list is the exception: its editor is handed the definition's own list.
BEGIN_MESSAGE_MAP(BCExternalEditDialog, BCDialog)
    ON_BN_CLICKED(IDC_XE_OK, OnAccept)
    ON_BN_CLICKED(IDC_XE_CLIENT_SERVER, OnClientServer)
    ON_BN_CLICKED(IDC_XE_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_XE_SERVER_BROWSE, OnServerBrowse)
    ON_BN_CLICKED(IDC_XE_VARIABLES, OnVariables)
    ON_BN_CLICKED(IDC_XE_SERVER_VARIABLES, OnServerVariables)
    ON_BN_CLICKED(IDC_XE_SERVERS, OnServers)
    ON_COMMAND_RANGE(ID_VARIABLE_EMAIL, ID_VARIABLE_IP, OnVariable)
END_MESSAGE_MAP()

namespace {
constexpr int NAME_LIMIT = 50;
constexpr int PATH_LIMIT = 260;
constexpr int COMMAND_LIMIT = 100;

CString Trim(const CString& text)
{
    CString trimmed = WithoutLeadingBlanks(text);
    trimmed.TrimRight();
    return trimmed;
}

// Gives the letter that follows '%' in a command line, or 0 for a command that is no variable.
char PlaceholderOf(UINT command)
{
    switch (command) {
    case ID_VARIABLE_IP:
        return 'i';
    case ID_VARIABLE_EMAIL:
        return 'e';
    case ID_VARIABLE_NICK:
        return 'h';
    case ID_VARIABLE_FIRST:
        return 'f';
    case ID_VARIABLE_LAST:
        return 'l';
    default:
        return 0;
    }
}
} // namespace

// The definition must not be null, since its type is read here. Working on a copy of the type
// means that ticking the box changes nothing in the definition before OnAccept.
BCExternalEditDialog::BCExternalEditDialog(BCContact* owner, BCExternalApp* definition, CWnd* parent)
    : BCDialog(owner, IDD_EXTERNAL_EDIT, nullptr, nullptr, 0, parent), m_definition(definition),
      m_type(definition->m_type)
{
}

BCExternalEditDialog::~BCExternalEditDialog()
{
    // These are the icons fetched by RefreshIcon. The definition's own icons are shown at first
    // but never entered here, so this dialog does not destroy them.
    for (HICON icon : m_shownIcons)
        if (icon)
            ::DestroyIcon(icon);
}

BOOL BCExternalEditDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    ShowIcon(IDC_XE_ICON, m_definition->m_clientIcon);
    ShowIcon(IDC_XE_SERVER_ICON, m_definition->m_serverIcon);
    CRect dialog, box;
    GetWindowRect(&dialog);
    GetDlgItem(IDC_XE_CLIENT_SERVER)->GetWindowRect(&box);
    // Must be measured before the first ShowServerSection call, while the window has its full
    // height. With the window's bottom at 500 and the box's at 300 it is 199, so closing the
    // section puts the bottom edge at 301, just under the box.
    m_sectionHeight = dialog.bottom - box.bottom - 1;
    SetDlgItemText(IDC_XE_NAME, m_definition->m_name ? m_definition->m_name : "");
    SetDlgItemText(IDC_XE_PATH, m_definition->m_path ? m_definition->m_path : "");
    SetDlgItemText(IDC_XE_COMMAND, m_definition->m_commandLine ? m_definition->m_commandLine : "");
    SetDlgItemText(IDC_XE_SERVER_PATH, m_definition->m_serverPath ? m_definition->m_serverPath : "");
    SetDlgItemText(IDC_XE_SERVER_COMMAND, m_definition->m_serverCommandLine ? m_definition->m_serverCommandLine : "");
    switch (m_type) {
    case EXTERNAL_FILE:
        // Hidden controls keep their text, so OnAccept still reads an old command line and writes
        // it back.
        for (int id : {IDC_XE_COMMAND, IDC_XE_COMMAND_LABEL, IDC_XE_VARIABLES, IDC_XE_CLIENT_SERVER})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        ShowServerSection(false);
        break;
    case EXTERNAL_COMMAND:
        GetDlgItem(IDC_XE_CLIENT_SERVER)->ShowWindow(SW_HIDE);
        ShowServerSection(false);
        break;
    case EXTERNAL_EMPTY:
        // An empty definition is edited as a plain command, and becomes one when accepted, unless
        // the box is ticked.
        m_type = EXTERNAL_COMMAND;
        CheckDlgButton(IDC_XE_CLIENT_SERVER, BST_UNCHECKED);
        ShowServerSection(false);
        break;
    case EXTERNAL_CLIENT_SERVER:
        CheckDlgButton(IDC_XE_CLIENT_SERVER, BST_CHECKED);
        // An application that is already client-server cannot be turned back into a plain command
        // here.
        GetDlgItem(IDC_XE_CLIENT_SERVER)->EnableWindow(FALSE);
        break;
    default:
        break;
    }
    SendDlgItemMessage(IDC_XE_COMMAND, EM_LIMITTEXT, COMMAND_LIMIT, 0);
    SendDlgItemMessage(IDC_XE_SERVER_COMMAND, EM_LIMITTEXT, COMMAND_LIMIT, 0);
    SendDlgItemMessage(IDC_XE_PATH, EM_LIMITTEXT, PATH_LIMIT, 0);
    SendDlgItemMessage(IDC_XE_SERVER_PATH, EM_LIMITTEXT, PATH_LIMIT, 0);
    SendDlgItemMessage(IDC_XE_NAME, EM_LIMITTEXT, NAME_LIMIT, 0);
    return TRUE;
}

// An open nested editor has a say first: this dialog may close only if RequestClose agrees.
BOOL BCExternalEditDialog::CanClose() { return m_subDialog.RequestClose() ? TRUE : FALSE; }

void BCExternalEditDialog::ShowIcon(int iconId, HICON icon)
{
    SendDlgItemMessage(iconId, STM_SETICON, WPARAM(icon), 0);
    // Without an icon the control is hidden rather than left blank.
    GetDlgItem(iconId)->ShowWindow(icon ? SW_SHOW : SW_HIDE);
}

void BCExternalEditDialog::RefreshIcon(int editId, int iconId)
{
    CString path;
    GetDlgItemText(editId, path);
    HICON& shown = m_shownIcons[iconId == IDC_XE_ICON ? 0 : 1];
    HICON icon = GetFileIcon(Trim(path));
    // The new icon goes into the control before the old one is destroyed, so the control is not
    // left holding a dead handle.
    ShowIcon(iconId, icon);
    if (shown)
        ::DestroyIcon(shown);
    shown = icon;
}

void BCExternalEditDialog::ShowServerSection(bool on)
{
    // The height is changed by a difference, so a repeated call for the same state would grow or
    // shrink the window again.
    if (on == m_sectionShown)
        return;
    // Cutting the controls off by height would still let Tab reach them, so they are disabled too.
    for (int id :
         {IDC_XE_SERVER_PATH, IDC_XE_SERVER_COMMAND, IDC_XE_SERVER_BROWSE, IDC_XE_SERVER_VARIABLES, IDC_XE_SERVERS})
        GetDlgItem(id)->EnableWindow(on);
    CRect frame;
    GetWindowRect(&frame);
    SetWindowPos(nullptr, 0, 0, frame.Width(), frame.Height() + (on ? m_sectionHeight : -m_sectionHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_sectionShown = on;
}

void BCExternalEditDialog::OnClientServer()
{
    const bool on = IsDlgButtonChecked(IDC_XE_CLIENT_SERVER) == BST_CHECKED;
    m_type = on ? EXTERNAL_CLIENT_SERVER : EXTERNAL_COMMAND;
    // Closing the section keeps the server texts, so ticking the box again brings them back.
    ShowServerSection(on);
}

void BCExternalEditDialog::Browse(int editId, int iconId)
{
    CString current;
    GetDlgItemText(editId, current);
    // Only a text with a file name part is offered as the starting file.
    const char* slash = strrchr(current, '\\');
    // "C:\Tools\run.exe" and a bare "run.exe" are offered, while "C:\Tools\" ends in its slash and
    // leaves the picker's name empty.
    const bool named = !current.IsEmpty() && (slash ? slash[1] != '\0' : true);
    CFileDialog picker(TRUE, nullptr, named ? (const char*)current : "",
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, "Executable Files (*.exe)|*.exe||",
                       this);
    if (picker.DoModal() != IDOK)
        return;
    // The path must be in the edit field first, because RefreshIcon reads it from there.
    SetDlgItemText(editId, picker.GetPathName());
    RefreshIcon(editId, iconId);
}

void BCExternalEditDialog::ShowVariables(int buttonId, int editId)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_VARIABLES_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    CWnd* button = GetDlgItem(buttonId);
    if (!popup || !button)
        return;
    // Keeps the button drawn as pressed while the menu is open. The early returns all come before
    // this, so the button cannot stay stuck down.
    button->SendMessage(BM_SETSTATE, TRUE);
    CRect rect;
    button->GetWindowRect(&rect);
    // Five lines and two frames below the button, else above it.
    const int height = 5 * ::GetSystemMetrics(SM_CYMENU) + 2 * ::GetSystemMetrics(SM_CYDLGFRAME);
    // With menu lines of 20 and frames of 3 the height is 5 * 20 + 2 * 3 = 106. A button ending at
    // 700 on a screen of 768 would need 806, so the menu opens upwards from the button's top.
    const bool above = rect.bottom + height > ::GetSystemMetrics(SM_CYSCREEN);
    // The menu command carries only its own id, so OnVariable learns the target field from here.
    // It is not cleared afterwards, since the command is posted and can arrive after
    // TrackPopupMenu has returned.
    m_variablesEdit = editId;
    popup->TrackPopupMenu(TPM_CENTERALIGN | (above ? TPM_BOTTOMALIGN : TPM_TOPALIGN), rect.CenterPoint().x,
                          above ? rect.top : rect.bottom, this);
    button->SendMessage(BM_SETSTATE, FALSE);
}

void BCExternalEditDialog::OnVariable(UINT command)
{
    const char letter = PlaceholderOf(command);
    if (!letter || !m_variablesEdit)
        return;
    CString text;
    GetDlgItemText(m_variablesEdit, text);
    text = text.Left(COMMAND_LIMIT - 1);
    // The variable goes to the end of the text, not to the caret: "-h " with the IP command
    // becomes "-h %i".
    text += '%';
    text += letter;
    SetDlgItemText(m_variablesEdit, text);
}

void BCExternalEditDialog::OnOK()
{
    // Enter only refreshes the icon of a typed path.
    CWnd* focus = GetFocus();
    // Enter arrives here as IDOK and does not close the dialog. The visible OK button has an id of
    // its own and runs OnAccept.
    if (focus == GetDlgItem(IDC_XE_PATH))
        RefreshIcon(IDC_XE_PATH, IDC_XE_ICON);
    else if (focus == GetDlgItem(IDC_XE_SERVER_PATH))
        RefreshIcon(IDC_XE_SERVER_PATH, IDC_XE_SERVER_ICON);
}

void BCExternalEditDialog::OnAccept()
{
    CString name, path, command, serverPath, serverCommand;
    GetDlgItemText(IDC_XE_NAME, name);
    GetDlgItemText(IDC_XE_PATH, path);
    GetDlgItemText(IDC_XE_COMMAND, command);
    GetDlgItemText(IDC_XE_SERVER_PATH, serverPath);
    GetDlgItemText(IDC_XE_SERVER_COMMAND, serverCommand);
    name = Trim(name);
    path = Trim(path);
    command = Trim(command);
    serverPath = Trim(serverPath);
    serverCommand = Trim(serverCommand);
    // The checks run after trimming, so a name of blanks counts as missing. The first failure
    // decides the message, and the definition is still untouched then.
    const char* refusal = nullptr;
    if (name.IsEmpty())
        refusal = "You must supply a name for this external program";
    else if (path.IsEmpty())
        refusal = "You must supply the external program";
    else if (m_type == EXTERNAL_CLIENT_SERVER && serverPath.IsEmpty())
        refusal = "You must supply the server external program";
    if (refusal) {
        ShowMessageText(refusal, nullptr, MB_ICONHAND, this);
        return;
    }
    // Index 0 is the program's side and 1 the server's. Server texts are stored for the other
    // types too, although only a client-server application must have a server path.
    m_definition->SetPath(path, 0);
    m_definition->SetPath(serverPath, 1);
    m_definition->SetCommandLine(command, 0);
    m_definition->SetCommandLine(serverCommand, 1);
    m_definition->SetName(name);
    m_definition->m_type = m_type;
    m_definition->LoadIcon();
    EndDialog(IDOK);
}

void BCExternalEditDialog::OnServers()
{
    CString name;
    GetDlgItemText(IDC_XE_NAME, name);
    // The caption uses the name as typed now, which may not be in the definition yet.
    name = Trim(name);
    CString caption;
    caption.Format("Servers List For %s", name.IsEmpty() ? "Unknown" : (const char*)name);
    BCServerListDialog editor(m_owner, &m_definition->m_servers, IDS_EXTERNAL_SERVERS_NOTE, IDS_NEW_EXTERNAL_SERVER,
                              IDS_ENTER_EXTERNAL_SERVER, caption, 0, this);
    RunNestedEditor(*this, m_subDialog, editor, nullptr);
}
