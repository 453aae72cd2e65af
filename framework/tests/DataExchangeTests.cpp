// Dialog data exchange: both directions for every kind of field, and what a
// value that does not convert or check does to the rest of the exchange.
#include <gtest/gtest.h>

#include "Framework.h"
#include "GuiDriver.h"
#include "TestApp.h"
#include "TestResources.h"

namespace {

class CExchangeDialog : public CDialog {
public:
    CString name = "Ann";
    int count = 12;
    UINT positive = 0;
    // Chooses which member IDC_COUNT is exchanged with: the unsigned positive or the signed count.
    // Both use the same control, so one dialog can test both conversions.
    bool exchangePositive = false;
    int enabled = 1;
    // A zero-based index into the radio group, not a control id: 2 is the third button, and -1
    // means none is checked.
    int radio = 2;
    int choice = 1;
    CString notes = "first";
    CComboBox combo;

    BOOL OnInitDialog() override
    {
        // The list must be there before the index goes in.
        ::SendDlgItemMessageA(m_hWnd, IDC_CHOICE, CB_ADDSTRING, 0, (LPARAM) "Yes");
        ::SendDlgItemMessageA(m_hWnd, IDC_CHOICE, CB_ADDSTRING, 0, (LPARAM) "No");
        return CDialog::OnInitDialog();
    }

protected:
    // One list of fields serves both directions, and pDX says which way values go. The order
    // matters: a field that fails ends the exchange, so the fields listed below it are not
    // reached.
    void DoDataExchange(CDataExchange* pDX) override
    {
        // Binds the combo object before the fields are exchanged. It runs again on each UpdateData
        // and must then leave the existing binding alone.
        DDX_Control(pDX, IDC_CHOICE, combo);
        DDX_Text(pDX, IDC_NAME, name);
        // Stands directly after the DDX_Text of the same field, because a check applies to the
        // control exchanged last. On the way to the control it also sets the edit's limit.
        DDV_MaxChars(pDX, name, 20);
        if (exchangePositive)
            DDX_Text(pDX, IDC_COUNT, positive);
        else
            DDX_Text(pDX, IDC_COUNT, count);
        DDX_Check(pDX, IDC_ENABLED, enabled);
        DDX_Radio(pDX, IDC_RADIO_FIRST, radio);
        DDX_CBIndex(pDX, IDC_CHOICE, choice);
        // Kept last so that a test can tell from notes whether the exchange got past IDC_COUNT.
        DDX_Text(pDX, IDC_NOTES, notes);
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp().Reset();
        // Create runs OnInitDialog, so the members' starting values are already in the controls
        // when a test body begins.
        ASSERT_TRUE(dlg.Create(IDD_TEST_FORM));
    }
    void TearDown() override { dlg.DestroyWindow(); }
    HWND Item(int id) { return ::GetDlgItem(dlg.m_hWnd, id); }
    CExchangeDialog dlg;
};

TEST_F(DataExchangeTest, MembersReachControlsAndComeBackChanged)
{
    EXPECT_EQ(guidriver::GetText(Item(IDC_NAME)), "Ann");
    EXPECT_EQ(guidriver::GetText(Item(IDC_COUNT)), "12");
    EXPECT_EQ(guidriver::GetCheck(Item(IDC_ENABLED)), BST_CHECKED);
    EXPECT_EQ(guidriver::GetCheck(Item(IDC_RADIO_THIRD)), BST_CHECKED);
    EXPECT_EQ(guidriver::GetCheck(Item(IDC_RADIO_FIRST)), BST_UNCHECKED);
    EXPECT_EQ(dlg.combo.GetCurSel(), 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_CHOICE)), &dlg.combo) << "bound once by DDX_Control";
    EXPECT_EQ(::SendMessageA(Item(IDC_NAME), EM_GETLIMITTEXT, 0, 0), 20) << "DDV_MaxChars limits the edit";

    ::SetWindowTextA(Item(IDC_NAME), "Bob");
    ::SetWindowTextA(Item(IDC_COUNT), " -7 ");
    ::SendMessageA(Item(IDC_ENABLED), BM_SETCHECK, BST_UNCHECKED, 0);
    ::CheckRadioButton(dlg.m_hWnd, IDC_RADIO_FIRST, IDC_RADIO_THIRD, IDC_RADIO_FIRST);
    dlg.combo.SetCurSel(0);
    ::SetWindowTextA(Item(IDC_NOTES), "line one\r\nline two");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_STREQ(dlg.name, "Bob");
    // Blanks around the number are accepted: " -7 " converts to -7.
    EXPECT_EQ(dlg.count, -7);
    EXPECT_EQ(dlg.enabled, 0);
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.choice, 0);
    EXPECT_STREQ(dlg.notes, "line one\r\nline two");

    ::CheckRadioButton(dlg.m_hWnd, IDC_RADIO_FIRST, IDC_RADIO_THIRD, 0);
    // The id 0 matches no button in the range, so the call above clears the whole group. The
    // exchange must then store -1 over the earlier 0.
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.radio, -1) << "no button of the group checked";
    EXPECT_TRUE(TestApp().boxes.empty());
}

TEST_F(DataExchangeTest, NumbersThatDoNotConvertStopTheExchange)
{
    // The rows sit on both sides of the limits: 2147483648 is one above the largest int, while
    // -2147483648 is the smallest and passes. 4294967295 is the largest UINT, and 4294967296 is
    // one too many. Trailing letters ("4x") and an empty field fail like plain text.
    struct Case {
        const char* text;
        bool positive;
        bool ok;
        const char* prompt;
    } cases[] = {
        {"42", false, true, nullptr},
        {"abc", false, false, "Please enter an integer."},
        {"4x", false, false, "Please enter an integer."},
        {"", false, false, "Please enter an integer."},
        {"2147483648", false, false, "Please enter an integer."},
        {"-2147483648", false, true, nullptr},
        {"4294967295", true, true, nullptr},
        {"4294967296", true, false, "Please enter a positive integer."},
        {"-1", true, false, "Please enter a positive integer."},
    };
    for (const Case& c : cases) {
        TestApp().Reset();
        dlg.exchangePositive = c.positive;
        // The member says "kept" and the control "changed", so which of them notes holds
        // afterwards shows whether the exchange went on past the number.
        dlg.notes = "kept";
        ::SetWindowTextA(Item(IDC_COUNT), c.text);
        ::SetWindowTextA(Item(IDC_NOTES), "changed");
        EXPECT_EQ(dlg.UpdateData(TRUE), (BOOL)c.ok) << c.text;
        // An accepted value shows no box, so the checks on prompt, notes and focus apply to
        // refused rows only.
        if (c.ok)
            continue;
        ASSERT_EQ(TestApp().boxes.size(), 1u) << c.text;
        EXPECT_EQ(TestApp().boxes[0].text, c.prompt);
        EXPECT_STREQ(dlg.notes, "kept") << "fields after the failed one stay as they were";
        // The focus goes back to the refused field, ready for the user to correct it.
        EXPECT_EQ(::GetFocus(), Item(IDC_COUNT)) << c.text;
    }
}

TEST_F(DataExchangeTest, TextLongerThanItsLimitIsRefused)
{
    ::SendMessageA(Item(IDC_NAME), EM_LIMITTEXT, 0, 0); // a paste can still exceed a lifted limit
    ::SetWindowTextA(Item(IDC_NAME), "twenty-one characters");
    // The text has 21 characters, one more than DDV_MaxChars allows. SetWindowText is not held
    // back by an edit's limit, so only the check during the exchange can refuse it.
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_EQ(TestApp().boxes.size(), 1u);
    EXPECT_EQ(TestApp().boxes[0].text, "Enter no more than 20 characters.");
}

TEST_F(DataExchangeTest, OkChecksBeforeItEnds)
{
    class COkDialog : public CExchangeDialog {};
    COkDialog modal;
    // Both attempts run in one step inside the modal loop: "many" is refused and leaves the window
    // alive, then "5" ends it. The lambda reads modal.m_hWnd when it runs, after DoModal has made
    // the window.
    guidriver::RunLater([&] {
        ::SetDlgItemTextA(modal.m_hWnd, IDC_COUNT, "many");
        guidriver::Click(::GetDlgItem(modal.m_hWnd, IDOK));
        EXPECT_TRUE(modal.IsWindow()) << "a refused value keeps the dialog open";
        ::SetDlgItemTextA(modal.m_hWnd, IDC_COUNT, "5");
        guidriver::Click(::GetDlgItem(modal.m_hWnd, IDOK));
    });
    // The default constructor was given no template, so one must be set before DoModal.
    modal.m_lpszTemplateName = MAKEINTRESOURCEA(IDD_TEST_FORM);
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.count, 5);
}

} // namespace
