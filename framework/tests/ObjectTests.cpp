// Run-time classes and factories, object lists, strings and command lines.
#include <gtest/gtest.h>

#include <vector>

#include "Framework.h"
#include "TestResources.h"

namespace {

// Tests the framework parts that work without a window: run-time class data, CObList, CString and
// command-line parsing. Three small classes supply a creatable base, a creatable child and a class
// without a factory, so type checks and creation have both a success and a refusal to show.
// Forward and Backward copy a list into vectors, which lets one comparison cover order and links
// in each direction. String slices and command lines are tables run through a loop.
class CShape : public CObject {
    DECLARE_DYNCREATE(CShape)
};
IMPLEMENT_DYNCREATE(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
public:
    // A nonzero default, so reading 7 through the cast pointer shows that the factory ran the
    // constructor of CCircle itself.
    int radius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CAbstractThing : public CObject {
    DECLARE_DYNAMIC(CAbstractThing)
};
// DYNAMIC gives type information but no factory, so CreateObject returns null for this class while
// IsKindOf still works.
IMPLEMENT_DYNAMIC(CAbstractThing, CObject)

TEST(RuntimeClass, KindsFactoriesAndNames)
{
    CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CAbstractThing)));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, made)->radius, 7);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CAbstractThing, made), nullptr);
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CCircle");
    // CreateObject hands the new object to the caller, who deletes it.
    delete made;

    EXPECT_EQ(RUNTIME_CLASS(CAbstractThing)->CreateObject(), nullptr) << "not creatable";
    CAbstractThing thing;
    EXPECT_EQ(thing.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
    EXPECT_EQ(CRuntimeClass::FromName("CDialog"), RUNTIME_CLASS(CDialog));
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
}

std::vector<CObject*> Forward(const CObList& list)
{
    std::vector<CObject*> out;
    // There is no step in the loop header because GetNext returns the current element and advances
    // pos, which becomes null after the last one. An empty list gives an empty vector.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

std::vector<CObject*> Backward(const CObList& list)
{
    std::vector<CObject*> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(list.GetPrev(pos));
    return out;
}

TEST(ObList, InsertsRemovesAndWalksBothWays)
{
    // The elements live on the stack and the list holds pointers to them, so removing one must not
    // delete it.
    CShape a, b, c, d;
    CObList list(10);
    list.AddTail(&b);
    list.AddHead(&a);
    POSITION pd = list.AddTail(&d);
    // The list grows as b, then a b, then a b d, and c goes in before the saved position of d.
    list.InsertBefore(pd, &c);
    EXPECT_EQ(Forward(list), (std::vector<CObject*>{&a, &b, &c, &d}));
    EXPECT_EQ(Backward(list), (std::vector<CObject*>{&d, &c, &b, &a}));
    EXPECT_EQ(list.GetCount(), 4);

    // FindIndex counts from zero, so c is at 2, and index 4 in a list of four gives null.
    EXPECT_EQ(list.Find(&c), list.FindIndex(2));
    EXPECT_EQ(list.Find(&a, list.GetHeadPosition()), nullptr) << "search starts after the position";
    EXPECT_EQ(list.FindIndex(4), nullptr);

    list.RemoveAt(list.Find(&b));
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &d);
    EXPECT_EQ(Forward(list), (std::vector<CObject*>{&c}));
    list.InsertAfter(list.GetHeadPosition(), &d);
    EXPECT_EQ(list.GetTail(), &d);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(String, SlicesOutOfRangeGiveWhatExists)
{
    const CString s("Talvo");
    // Bounds are clamped to the five characters: Mid(-2, 2) starts at 0 and still takes two,
    // giving "Ta", while Mid(9) and Left(-1) give an empty string.
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(1, 3), "alv"}, {s.Mid(3), "vo"}, {s.Mid(9), ""},     {s.Mid(-2, 2), "Ta"},
        {s.Left(9), "Talvo"}, {s.Left(-1), ""}, {s.Right(2), "vo"}, {s.Right(9), "Talvo"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.want);
}

TEST(String, EditsSearchesAndFormats)
{
    CString s;
    s.Format("%s %d", "UIN", 1001);
    EXPECT_STREQ(s, "UIN 1001");
    // In "UIN 1001" the first '1' is at index 4 and the last at 7, so searching from either end
    // gives a different answer.
    EXPECT_EQ(s.Find('1'), 4);
    EXPECT_EQ(s.Find("100"), 4);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind('1'), 7);
    EXPECT_EQ(s.Replace("0", "o"), 2);
    EXPECT_STREQ(s, "UIN 1oo1");
    CString t("  padded \t");
    t.Trim();
    EXPECT_STREQ(t, "padded");
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    // The chain has to begin with a CString; two bare literals could not be added.
    EXPECT_TRUE(CString("a") + "b" + 'c' == "abc");

    char* buf = s.GetBuffer(32);
    lstrcpyA(buf, "filled by Win32");
    // Takes the length anew from the terminator that lstrcpyA wrote; the string cannot know it
    // after a direct write to its buffer.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 15);

    CString loaded;
    EXPECT_TRUE(loaded.LoadString(IDS_GREETING));
    EXPECT_STREQ(loaded, "Hello from the string table");
    EXPECT_FALSE(loaded.LoadString(4321));
    // A failed load also clears the greeting loaded before.
    EXPECT_TRUE(loaded.IsEmpty());
}

// The client's own form: a "minimize" switch beside the usual arguments.
class CMinimizeInfo : public CCommandLineInfo {
public:
    int minimize = 0;
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override
    {
        // The flag test matters: a plain argument spelled minimize goes to the base class like
        // other arguments. A matching switch is not passed on, so the command stays FileNew.
        if (bFlag && lstrcmpiA(pszParam, "minimize") == 0)
            minimize = 1;
        else
            CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }
};

TEST(CommandLine, SwitchesFilesAndQuotes)
{
    // The last row holds two backslashes before a quote: they collapse to one, and the quote still
    // opens a quoted part that keeps the space, giving a\b c.
    struct Case {
        const char* line;
        int minimize;
        int command;
        const char* file;
    } cases[] = {
        {"", 0, CCommandLineInfo::FileNew, ""},
        {"-minimize", 1, CCommandLineInfo::FileNew, ""},
        {"/MINIMIZE", 1, CCommandLineInfo::FileNew, ""},
        {"c:\\users\\ann.uin", 0, CCommandLineInfo::FileOpen, "c:\\users\\ann.uin"},
        {"-minimize \"C:\\My Files\\bob.uin\"", 1, CCommandLineInfo::FileOpen, "C:\\My Files\\bob.uin"},
        {"/dde", 0, CCommandLineInfo::FileDDE, ""},
        {"a\\\\\"b c\"", 0, CCommandLineInfo::FileOpen, "a\\b c"},
    };
    for (const Case& c : cases) {
        // A new object for each row, because ParseParam sets minimize and does not reset it.
        CMinimizeInfo info;
        CWinApp::ParseCommandLine(c.line, info);
        EXPECT_EQ(info.minimize, c.minimize) << c.line;
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.line;
        EXPECT_STREQ(info.m_strFileName, c.file) << c.line;
    }
}

} // namespace
