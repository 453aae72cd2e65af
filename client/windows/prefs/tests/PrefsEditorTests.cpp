// The preference editors on the X display, each created modeless so that
// the test drives it: the entry editor's port and host checks, the list
// editor's last entry, the external application editor by type and its
// required fields, and the parameters dialog in choose mode.
#include "BCExternalApp.h"
#include "PrefsDialogIds.h"
#include "PrefsEditors.h"
#include "PrefsTestSupport.h"
#include "ServerList.h"
#include "TextHelpers.h"

using namespace guidriver;

namespace {
// Because the editors run modeless, the test keeps control after creation and can type, press and
// look between steps; a modal dialog would hold it in its own message loop until closed.
class PrefsEditors : public PrefsTest {
protected:
    // Creates the dialog from its template, shows it and pumps so that pending messages are
    // handled before the first check. The handle goes through Keep, so TearDown destroys the
    // window if a failed assertion leaves the test early.
    HWND Show(BCDialog& dialog, UINT templateId)
    {
        EXPECT_TRUE(dialog.CreateModeless(templateId));
        dialog.ShowWindow(SW_SHOWNORMAL);
        Pump();
        return Keep(dialog.GetSafeHwnd());
    }
};
} // namespace

TEST_F(PrefsEditors, ServerEntryPortAndHostChecks)
{
    struct Case {
        const char* host;
        const char* port;
        const char* box; // null: accepted
    };
    // The port cases sit on both sides of the limits: 40000 parses but exceeds 32767, while "-1"
    // and an empty field are refused as not being numbers at all. 0 and 32767 are accepted, the
    // latter even with a leading blank. In the host cases a space and a tab give the same refusal.
    const Case cases[] = {
        {"kiv.example", "40000", "The field Port is out of range (0-32767)"},
        {"kiv.example", "-1", "The field Port is not a valid integer number"},
        {"kiv.example", "", "The field Port is not a valid integer number"},
        {"kiv example", "4000", "A server address can't contain blanks or control characters."},
        {"kiv\texample", "4000", "A server address can't contain blanks or control characters."},
        {"kiv.example", " 32767", nullptr},
        {"127.0.0.1", "0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.port);
        BCServerEditDialog editor(g_owner, IDS_DEFINE_NEW_SERVER, IDS_ENTER_SERVER, nullptr, true, nullptr);
        HWND h = Show(editor, IDD_SERVER_EDIT);
        EXPECT_EQ(GetText(h), "Define New Server");
        EXPECT_EQ(TextOf(h, IDC_SE_INSTRUCTION), "Enter the Kiv server address and port.");
        ::SetDlgItemTextA(h, IDC_SE_ADDRESS, c.host);
        ::SetDlgItemTextA(h, IDC_SE_PORT, c.port);
        Press(h, IDOK);
        // Taking the boxes also empties the record, so the next case counts from zero.
        const std::vector<std::string> boxes = TakeBoxes();
        if (c.box) {
            // This has to be an ASSERT, since the next line reads boxes[0].
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(std::string(editor.GetAddress()), c.host);
            // atoi skips leading blanks, so " 32767" is compared as 32767.
            EXPECT_EQ(editor.GetPort(), atoi(c.port));
        }
        // This compares pointers, not text. The row always matches itself, and no other row has
        // the port "40000", so one screenshot is taken, of the dialog still open after its
        // refusal.
        if (c.port == cases[0].port && c.host == cases[0].host) {
            ASSERT_EQ(App().boxes.size(), 0u);
            CaptureScreenshot(h, "prefs_1542");
        }
        ::DestroyWindow(h);
    }
    // The text form has no port and takes any text.
    BCServerEditDialog text(g_owner, IDS_NEW_PARAMETER, IDS_ENTER_PARAMETER, "low", IDS_PARAMETER_LABEL, nullptr);
    HWND h = Show(text, IDD_SERVER_EDIT);
    EXPECT_FALSE(IsVisible(::GetDlgItem(h, IDC_SE_PORT)));
    EXPECT_EQ(TextOf(h, IDC_SE_ADDRESS_LABEL), "Parameter");
    ::SetDlgItemTextA(h, IDC_SE_ADDRESS, "high quality");
    // The blank in "high quality" would be refused in the server form, so acceptance here shows
    // that the host check does not apply to the text form.
    Press(h, IDOK);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(std::string(text.GetAddress()), "high quality");
}

TEST_F(PrefsEditors, TheListEditorKeepsItsLastEntry)
{
    BCPtrArray list;
    // DupString entries are released with delete[], as the loop at the end of the test does for
    // what remains in the list.
    list.Add(DupString("one.example"));
    list.Add(DupString("two.example"));
    // The editor works on the caller's list directly: the count below drops as soon as Delete is
    // pressed, without an OK.
    BCServerListDialog editor(g_owner, &list, IDS_EXTERNAL_SERVERS_NOTE, IDS_NEW_EXTERNAL_SERVER,
                              IDS_ENTER_EXTERNAL_SERVER, "Servers List For Game", 0, nullptr);
    HWND h = Show(editor, IDD_SERVER_LIST);
    EXPECT_EQ(GetText(h), "Servers List For Game");
    EXPECT_EQ(TextOf(h, IDC_SL_DESCRIPTION), "Servers may be used for this external application");
    CaptureScreenshot(h, "prefs_264");
    // LB_SETCURSEL does not notify the parent, so the test sends LBN_SELCHANGE itself before it
    // expects Delete to be enabled.
    HWND box = ::GetDlgItem(h, IDC_SL_LIST);
    ::SendMessageA(box, LB_SETCURSEL, 0, 0);
    ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_SL_LIST, LBN_SELCHANGE), LPARAM(box));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_SL_DELETE)));
    Press(h, IDC_SL_DELETE);
    EXPECT_TRUE(TakeBoxes().empty());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(static_cast<const char*>(list.GetAt(0)), "two.example");
    ::SendMessageA(box, LB_SETCURSEL, 0, 0);
    // With "two.example" alone in the list, Delete must answer with a box and leave the count at
    // 1.
    Press(h, IDC_SL_DELETE);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Cannot delete all entries."});
    EXPECT_EQ(list.GetCount(), 1);
    ::DestroyWindow(h);
    while (list.GetCount())
        delete[] static_cast<char*>(list.RemoveAt(0));
}

TEST_F(PrefsEditors, TheExternalEditorByTypeAndItsRequiredFields)
{
    struct Case {
        int32_t type;
        bool boxShown;
        bool boxEnabled;
        bool boxChecked;
        bool commandShown;
        bool serverSection;
    };
    // Visibility and enabling are separate window states, so a hidden box can still count as
    // enabled, as in the command and file rows. For the client-server type the box is shown
    // checked but locked, and the server section is open.
    const Case cases[] = {
        {EXTERNAL_EMPTY, true, true, false, true, false},
        {EXTERNAL_COMMAND, false, true, false, true, false},
        {EXTERNAL_FILE, false, true, false, false, false},
        {EXTERNAL_CLIENT_SERVER, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        BCExternalApp definition;
        definition.m_type = c.type;
        BCExternalEditDialog editor(g_owner, &definition, nullptr);
        HWND h = Show(editor, IDD_EXTERNAL_EDIT);
        EXPECT_EQ(IsVisible(::GetDlgItem(h, IDC_XE_CLIENT_SERVER)), c.boxShown);
        EXPECT_EQ(IsEnabled(::GetDlgItem(h, IDC_XE_CLIENT_SERVER)), c.boxEnabled);
        EXPECT_EQ(Checked(h, IDC_XE_CLIENT_SERVER), c.boxChecked);
        EXPECT_EQ(IsVisible(::GetDlgItem(h, IDC_XE_COMMAND)), c.commandShown);
        EXPECT_EQ(IsVisible(::GetDlgItem(h, IDC_XE_VARIABLES)), c.commandShown);
        EXPECT_EQ(editor.IsServerSectionShown(), c.serverSection);
        EXPECT_EQ(IsEnabled(::GetDlgItem(h, IDC_XE_SERVER_PATH)), c.serverSection);
        if (c.type == EXTERNAL_CLIENT_SERVER)
            CaptureScreenshot(h, "prefs_1540");
        ::DestroyWindow(h);
    }
    // A new one opens as a Command; the box makes the server side required.
    BCExternalApp definition;
    BCExternalEditDialog editor(g_owner, &definition, nullptr);
    HWND h = Show(editor, IDD_EXTERNAL_EDIT);
    // The height before the server section opens, kept for comparison once the box is ticked.
    RECT collapsed;
    ::GetWindowRect(h, &collapsed);
    const std::vector<std::pair<const char*, const char*>> refusals = {
        {"", "You must supply a name for this external program"},
        {"Game", "You must supply the external program"},
    };
    // The checks run in order and stop at the first failure: an empty name is reported first, and
    // once "Game" is filled in the missing program is reported. Each press gives exactly one box.
    for (const auto& [name, box] : refusals) {
        ::SetDlgItemTextA(h, IDC_XE_NAME, name);
        Press(h, IDC_XE_OK);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{box});
    }
    ::SetDlgItemTextA(h, IDC_XE_NAME, "  Game ");
    ::SetDlgItemTextA(h, IDC_XE_PATH, "c:\\games\\game.exe");
    ::SetDlgItemTextA(h, IDC_XE_COMMAND, "-join");
    SetCheck(h, IDC_XE_CLIENT_SERVER, true);
    RECT expanded;
    ::GetWindowRect(h, &expanded);
    EXPECT_GT(expanded.bottom - expanded.top, collapsed.bottom - collapsed.top);
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_XE_SERVER_PATH)));
    // Name and program are now filled in, so the one thing left to refuse is the empty server
    // path.
    Press(h, IDC_XE_OK);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"You must supply the server external program"});
    ::SetDlgItemTextA(h, IDC_XE_SERVER_PATH, "c:\\games\\server.exe");
    Press(h, IDC_XE_OK);
    EXPECT_TRUE(TakeBoxes().empty());
    // The accepted fields land in the definition passed to the editor. Ticking the box has made
    // its type client-server, and the name typed as "  Game " is stored without its outer blanks.
    EXPECT_EQ(definition.m_type, EXTERNAL_CLIENT_SERVER);
    EXPECT_STREQ(definition.m_name, "Game");
    EXPECT_STREQ(definition.m_path, "c:\\games\\game.exe");
    EXPECT_STREQ(definition.m_serverPath, "c:\\games\\server.exe");
    EXPECT_STREQ(definition.m_commandLine, "-join");
}

TEST_F(PrefsEditors, ChooseModeShowsAValueOutsideTheChoices)
{
    BCExternalApp definition(EXTERNAL_SERVER_EXTENSION, "Chess", nullptr, nullptr, "pgn", nullptr, nullptr, nullptr, 3);
    for (const char* name : {"Level", "Colour"}) {
        auto* def = new BCExternalParamDef;
        def->m_name = DupString(name);
        // Level gets 0 and Colour 1, matching the second argument of the parameters below, so this
        // test does not tell which of the two flags locks a combo.
        def->m_canOtherChange = std::string(name) == "Colour" ? 1 : 0;
        def->m_values.Add(DupString("white"));
        def->m_values.Add(DupString("black"));
        definition.m_paramDefs.Add(def);
    }
    BCPtrArray parameters;
    // "grandmaster" is not among the choices white and black, yet must be shown and kept. "bl" is
    // just the start of a choice and is shown as "black".
    BCExternalParam level("Level", 0, "grandmaster");
    BCExternalParam colour("Colour", 1, "bl");
    parameters.Add(&level);
    parameters.Add(&colour);
    BCExternalParamsDialog dialog(g_owner, &definition, &parameters, false, nullptr);
    HWND h = Show(dialog, IDD_EXTERNAL_PARAMS);
    EXPECT_EQ(TextOf(h, IDC_XP_GROUP_1), "Level");
    EXPECT_EQ(TextOf(h, IDC_XP_COMBO_1), "grandmaster");
    EXPECT_EQ(TextOf(h, IDC_XP_COMBO_2), "black");
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_XP_COMBO_1)));
    EXPECT_TRUE(IsEnabled(::GetDlgItem(h, IDC_XP_COMBO_2)));
    // Two parameters fill two rows, and the third row stays hidden.
    EXPECT_FALSE(IsVisible(::GetDlgItem(h, IDC_XP_COMBO_3)));
    EXPECT_FALSE(IsVisible(::GetDlgItem(h, IDC_XP_SERVERS)));
    EXPECT_FALSE(IsEnabled(::GetDlgItem(h, IDC_XP_EDIT_1)));
    CaptureScreenshot(h, "prefs_286");
    Press(h, IDOK);
    // OK writes the shown texts back to the caller's parameters: the value outside the choices
    // survives, while "bl" becomes "black".
    EXPECT_STREQ(level.m_value, "grandmaster");
    EXPECT_STREQ(colour.m_value, "black");
    // The entries are addresses of local objects, so they are taken out of the array and must not
    // be deleted.
    parameters.RemoveAll();
}
