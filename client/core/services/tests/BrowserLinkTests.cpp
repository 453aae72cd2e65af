// The browser link against the DDE browser stand-in ("iExplore") and the
// logger program in place of the mail program and the shell's handler of
// Internet shortcuts: URLs opened and refused, the shortcut fallback, the
// mail program's addresses, the bookmark pages and shortcuts, and the
// Netscape viewer registration.
#include "BCBrowserLink.h"
#include "BCContact.h"
#include "BCDDE.h"
#include "BCOwner.h"
#include "BrowserTestRig.h"
#include "BrowserOpeners.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "LinkSafety.h"
#include "Registry.h"
#include "SignIn.h"
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace {

std::string Here(const char* name)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

std::string TempFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Text files here end lines in CR LF; the checks read LF.
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits (bounded) for a file that another program writes.
std::string AwaitText(const std::string& path, const std::function<bool(const std::string&)>& done)
{
    const DWORD start = GetTickCount();
    std::string text;
    while (GetTickCount() - start < 10000) {
        text = ReadText(path);
        if (done(text))
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return text;
}

void SetUserValue(const char* key, const char* name, const std::string& value)
{
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(h);
}

// Empty bookmark pages in the folder, their templates and the settings that
// name them; answers the settings key. Pages of earlier runs are removed.
std::string SetUpBookmarkPages(const std::string& folder)
{
    const std::string index = folder + "\\index.html", menu = folder + "\\menu.tmpl", user = folder + "\\user.tmpl";
    DeleteFileA(index.c_str());
    DeleteFileA((folder + "\\1001.html").c_str());
    DeleteFileA((folder + "\\1002.html").c_str());
    WriteText(menu, "<HTML><BODY><TABLE>\n</TABLE>\n</BODY></HTML>\n");
    WriteText(user, "<HTML><TITLE>URLs from <!USERNAME></TITLE>\n<TABLE>\n</TABLE></HTML>\n");
    const std::string key = std::string(CLIENT_REGISTRY_KEY) + "Bookmarks";
    SetUserValue(key.c_str(), nullptr, folder);
    SetUserValue(key.c_str(), "Menu", menu);
    SetUserValue(key.c_str(), "User", user);
    SetUserValue(key.c_str(), "Dest", index);
    return key;
}

class BrowserLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dde.Create("KivBrowserTest"));
        logs = TempFolder("kivbrowser");
        launchLog = logs + "\\launch.log";
        DeleteFileA(launchLog.c_str());
        SetEnvironmentVariableA("KIV_LAUNCH_LOG", launchLog.c_str());
        const std::string logger = "\"" + Here("launch_logger.exe") + "\"";
        // The logger stands in for the mail program and the shell's
        // handler of Internet shortcuts.
        classes.emplace_back(new ClassValue("mailto\\shell\\open\\command", logger + " %1"));
        classes.emplace_back(new ClassValue(".url", "KivTestShortcut"));
        classes.emplace_back(new ClassValue("KivTestShortcut\\shell\\open\\command", logger + " \"%1\""));
    }
    void TearDown() override
    {
        while (!classes.empty())
            classes.pop_back();
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "KivTestShortcut\\shell\\open");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "KivTestShortcut\\shell");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "KivTestShortcut");
        dde.Shutdown();
    }
    // The logger's records once it has written n of them.
    std::string Launched(size_t n = 1)
    {
        return AwaitText(launchLog, [n](const std::string& t) {
            size_t count = 0;
            for (size_t at = t.find("\nend\n"); at != std::string::npos; at = t.find("\nend\n", at + 1))
                ++count;
            return count >= n;
        });
    }

    BCDDEServer dde;
    std::vector<std::unique_ptr<ClassValue>> classes;
    std::string logs;
    std::string launchLog;
};

} // namespace

TEST(BrowserUrls, HttpIsPutInFrontOfBareHostsAndBackslashesTurn)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"www.kiv.test", "http://www.kiv.test"},
        {"http://www.kiv.test/a", "http://www.kiv.test/a"},
        {"C:\\Kiv\\Bookmarks\\index.html", "C:/Kiv/Bookmarks/index.html"},
        {"ftp://files.kiv.test\\pub", "ftp://files.kiv.test/pub"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeHttpUrl(c.first), c.second) << c.first;
}

// The stand-in gets the URL with the browser's last window; the page it
// shows comes back; only web and FTP addresses from outside are opened.
TEST_F(BrowserLinkTest, OpensUrlsInTheRunningBrowserThroughDde)
{
    BrowserStandIn browser(logs + "\\browser.log");
    ASSERT_TRUE(browser.Running());
    BCIEBrowserLink link(&dde);
    EXPECT_EQ(link.OpenUrl("host/"), 1);
    EXPECT_EQ(link.OpenUrl("https://kiv.test/a?b=1"), 1);
    char shown[64] = "";
    EXPECT_EQ(link.GetCurrentUrl(shown, sizeof shown), 1);
    EXPECT_STREQ(shown, "http://shown.example/page");
    for (const char* refused : {"file:///C:/windows/system32/calc.exe", "C:\\windows\\system32\\calc.exe",
                                "ms-settings://x", "http://kiv.test/\"a", "gopher://kiv.test/"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(link.OpenUrl(refused), -1);
    }
    EXPECT_EQ(browser.Log(), "WWW_OpenURL|http://host/,,0xFFFFFFFF,\n"
                             "WWW_OpenURL|https://kiv.test/a?b=1,,0xFFFFFFFF,\n"
                             "WWW_GetWindowInfo|0xFFFFFFFF,\n");
    // The client's own pages may be files.
    EXPECT_EQ(link.OpenOwnPage("C:\\Kiv\\index.html"), 1);
    EXPECT_NE(browser.Log().find("WWW_OpenURL|C:/Kiv/index.html,,0xFFFFFFFF,\n"), std::string::npos);
}

// The program's link, chosen by the default browser's registration, is the
// one the core's links open through: outside addresses only as web or FTP
// addresses, pages named in the bookmark settings by their name, and the
// client's own pages as files. Before it is made and after its end nothing
// opens.
TEST_F(BrowserLinkTest, TheCoreOpensThroughTheProgramsLink)
{
    BrowserStandIn browser(logs + "\\browser.log");
    ASSERT_TRUE(browser.Running());
    ClassValue application("http\\shell\\open\\ddeexec\\Application", "IExplore");
    const std::string key = std::string(CLIENT_REGISTRY_KEY) + "Bookmarks";
    SetUserValue(key.c_str(), "Firewall", "help.kiv.test/firewall");
    SetUserValue(key.c_str(), "Trap", "C:\\windows\\calc.exe");
    InstallSignInLinks();
    EXPECT_EQ(CoreLinks().OpenUrlInBrowser("http://kiv.test/early"), 0);

    StartBrowserLink(&dde);
    ASSERT_NE(g_browser, nullptr);
    EXPECT_EQ(g_browser->GetKind(), BC_BROWSER_IE);
    EXPECT_EQ(CoreLinks().OpenUrlInBrowser("host/"), 1);
    EXPECT_EQ(CoreLinks().OpenUrlInBrowser("Firewall"), 1);
    for (const char* refused : {"file:///C:/windows/calc.exe", "C:\\windows\\calc.exe", "Trap", "http://kiv.test/\"x",
                                "ms-settings://x", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(CoreLinks().OpenUrlInBrowser(refused), 0);
    }
    EXPECT_EQ(CoreLinks().OpenOwnPage("file://C:\\Kiv\\index.html"), 1);
    EXPECT_EQ(browser.Log(), "WWW_OpenURL|http://host/,,0xFFFFFFFF,\n"
                             "WWW_OpenURL|http://help.kiv.test/firewall,,0xFFFFFFFF,\n"
                             "WWW_OpenURL|file://C:/Kiv/index.html,,0xFFFFFFFF,\n");

    EndBrowserLink();
    EXPECT_EQ(g_browser, nullptr);
    EXPECT_EQ(CoreLinks().OpenOwnPage("file://C:\\Kiv\\index.html"), 0);
    EXPECT_EQ(CoreLinks().OpenUrlInBrowser("http://kiv.test/late"), 0);
    SetCoreLinks(nullptr);
    DeleteRegTree(HKEY_CURRENT_USER, key.c_str());
}

// The core's mail and bookmark links reach the program's link: an address
// goes to the system's mail program, or to the owner's own with his command
// line; his program's path starts it bare; a received URL goes to its
// sender's bookmark page, and nothing without a sender.
TEST_F(BrowserLinkTest, TheCoreHandsMailAndBookmarksToTheProgramsLink)
{
    const std::string folder = TempFolder("kivcorebookmarks");
    const std::string index = folder + "\\index.html";
    const std::string key = SetUpBookmarkPages(folder);
    InstallSignInLinks();
    StartBrowserLink(&dde);
    ASSERT_NE(g_browser, nullptr);

    CoreLinks().OpenMailer("ann bee@kiv.test");
    CoreLinks().OpenMailer("ann@kiv.test");
    EXPECT_NE(Launched().find(" \"mailto:ann@kiv.test\"\n"), std::string::npos);
    const std::string program = Here("launch_logger.exe");
    g_owner = new BCOwner(1000);
    g_owner->m_preferences.m_defaultMailer = 0;
    g_owner->m_preferences.SetMailerPath(program.c_str());
    g_owner->m_preferences.SetMailerCommandLine("-to %e");
    CoreLinks().OpenMailer("bo@kiv.test");
    EXPECT_NE(Launched(2).find(" -to \"bo@kiv.test\"\n"), std::string::npos);
    CoreLinks().OpenMailer(program.c_str());
    const std::string all = Launched(3);
    const std::string bare = all.substr(all.find("\nend\n", all.find("\nend\n") + 1) + 5);
    EXPECT_EQ(bare.find("-to"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("mailto"), std::string::npos) << bare;
    EXPECT_EQ(all.find("bee"), std::string::npos) << all;

    BCContact ann(0, 1001, "Ann", "", "", "", 0);
    EXPECT_FALSE(CoreLinks().AddBookmark(nullptr, "http://kiv.test/nobody", "x", true));
    EXPECT_FALSE(CoreLinks().AddBookmark(&ann, "file:///C:/windows/calc.exe", "x", true));
    EXPECT_TRUE(CoreLinks().AddBookmark(&ann, "kiv.test/home", "Home", true));
    EXPECT_NE(ReadText(folder + "\\1001.html").find("http://kiv.test/home"), std::string::npos);
    EXPECT_EQ(ReadText(index).find("nobody"), std::string::npos);

    delete g_owner;
    g_owner = nullptr;
    EndBrowserLink();
    SetCoreLinks(nullptr);
    DeleteRegTree(HKEY_CURRENT_USER, key.c_str());
}

// No browser answers: an Internet shortcut goes to the shell, without the
// control characters; a comma keeps a URL out of the DDE item.
TEST_F(BrowserLinkTest, FallsBackToAnInternetShortcut)
{
    BCBrowserLink link(&dde, "KivNoSuchBrowser", "WWW_OpenURL", "", BC_BROWSER_OTHER);
    EXPECT_EQ(link.OpenUrl("kiv.test/\x01page\x1f"), 1);
    const std::string record = Launched();
    EXPECT_NE(record.find("contents=[InternetShortcut]\nURL=http://kiv.test/page\n"), std::string::npos) << record;
    EXPECT_NE(record.find(".url"), std::string::npos);

    BrowserStandIn browser(logs + "\\browser.log");
    ASSERT_TRUE(browser.Running());
    BCIEBrowserLink ie(&dde);
    EXPECT_EQ(ie.OpenUrl("http://kiv.test/a,b"), 1);
    EXPECT_NE(Launched(2).find("URL=http://kiv.test/a,b\n"), std::string::npos);
    EXPECT_EQ(browser.Log(), "");

    BCBrowserLink unknown(&dde, "", "", "", BC_BROWSER_OTHER);
    EXPECT_EQ(unknown.OpenUrl("http://kiv.test/"), 0);
}

// The mail program gets "mailto:" and a checked, quoted address; anything
// that is not one address starts nothing.
TEST_F(BrowserLinkTest, HandsCheckedAddressesToTheMailProgram)
{
    BCBrowserLink link(&dde, "", "", "", BC_BROWSER_OTHER);
    link.Init();
    ASSERT_NE(link.GetMailCommand(), nullptr);
    for (const char* refused :
         {"ann bee@kiv.test", "ann@bee@kiv.test", "\"ann\"@kiv.test", "ann@kiv.test\r\nx", "@kiv.test", "ann@"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(link.MailTo(refused), 0);
        EXPECT_EQ(link.ShellOpen(refused, Here("launch_logger.exe").c_str(), "-to %e"), 0);
    }
    EXPECT_GT(link.MailTo("ann@kiv.test"), 0);
    std::string record = Launched();
    EXPECT_NE(record.find(" \"mailto:ann@kiv.test\"\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("bee"), std::string::npos);
    EXPECT_EQ(link.ShellOpen("bo@kiv.test", Here("launch_logger.exe").c_str(), "-to %e -x"), 1);
    record = Launched(2);
    EXPECT_NE(record.find(" -to \"bo@kiv.test\" -x\n"), std::string::npos) << record;
}

// Received URLs in the bookmark pages: the first from a contact adds its
// index row and makes its page, the second only moves the date and adds a
// row; texts from outside are escaped; a template without the name's
// marker makes no page. Internet Explorer's link adds a shortcut.
TEST_F(BrowserLinkTest, KeepsReceivedUrlsInBookmarkPagesAndFavorites)
{
    const std::string folder = TempFolder("kivbookmarks");
    const std::string index = folder + "\\index.html", user = folder + "\\user.tmpl";
    const std::string key = SetUpBookmarkPages(folder);
    const std::string favorites = TempFolder("kivfavorites");
    SetUserValue("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites", favorites);

    BCContact ann(0, 1001, "Ann", "", "", "", 0);
    BCIEBrowserLink link(&dde);
    link.Init();
    EXPECT_EQ(link.GetFavorites(), favorites + "\\From Kiv");
    EXPECT_EQ(link.AddBookmark(&ann, "Kiv <home>", "kiv.test/home", 1), 1);
    EXPECT_EQ(link.AddBookmark(&ann, "a\\b:c", "http://kiv.test/two", 1), 1);
    EXPECT_EQ(link.AddBookmark(&ann, "", "http://kiv.test/three", 1), 1);

    const std::string indexText = ReadText(index);
    size_t rows = 0;
    for (size_t at = indexText.find("<A HREF=\"1001.html\">Ann</A>"); at != std::string::npos;
         at = indexText.find("<A HREF=\"1001.html\">Ann</A>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1u) << indexText;
    EXPECT_NE(indexText.find("<!UINDATE1001>"), std::string::npos);
    EXPECT_LT(indexText.find("<!UINDATE1001>"), indexText.find("</TABLE>"));
    const std::string page = ReadText(folder + "\\1001.html");
    EXPECT_NE(page.find("URLs from Ann "), std::string::npos) << page;
    EXPECT_NE(page.find("<A HREF=\"http://kiv.test/home\">http://kiv.test/home</A> </TD>\n"), std::string::npos);
    EXPECT_NE(page.find("\"Kiv &lt;home&gt;\""), std::string::npos) << page;
    EXPECT_NE(page.find("http://kiv.test/two"), std::string::npos);
    EXPECT_LT(page.find("http://kiv.test/three"), page.find("</TABLE>"));

    const std::string shortcuts = favorites + "\\From Kiv\\Ann\\";
    EXPECT_EQ(ReadText(shortcuts + "Kiv _home_.url"), "[InternetShortcut]\nURL=http://kiv.test/home\n");
    EXPECT_TRUE(Exists(shortcuts + "a_b_c.url"));
    EXPECT_TRUE(Exists(shortcuts + "http___kiv.test_three.url"));

    // Refused: no row, no page, no shortcut.
    BCContact bo(0, 1002, "Bo", "", "", "", 0);
    EXPECT_EQ(link.AddBookmark(&bo, "evil", "file:///C:/windows/calc.exe", 1), -1);
    EXPECT_FALSE(Exists(folder + "\\1002.html"));
    EXPECT_FALSE(Exists(favorites + "\\From Kiv\\Bo"));

    WriteText(user, "<HTML><TABLE>\n</TABLE></HTML>\n");
    BCBrowserLink plain(&dde, "", "", "", BC_BROWSER_OTHER);
    EXPECT_EQ(plain.AddBookmark(&bo, "x", "http://kiv.test/bo", 1), -1);
    EXPECT_FALSE(Exists(folder + "\\1002.html"));

    InstallIncomingBookmarks();
    EXPECT_EQ(ReadText(favorites + "\\From Kiv\\Kiv Incoming Bookmarks.url"),
              "[InternetShortcut]\nURL=file://" + index + "\n");
    DeleteRegTree(HKEY_CURRENT_USER, key.c_str());
}

// The viewers TYPE0 to TYPE7 are taken: the client becomes TYPE8, once.
TEST_F(BrowserLinkTest, RegistersAsNetscapeViewerUnderTheNextFreeType)
{
    const char* viewers = "Software\\Netscape\\Netscape Navigator\\Viewers";
    const char* suffixes = "Software\\Netscape\\Netscape Navigator\\Suffixes";
    DeleteRegTree(HKEY_CURRENT_USER, "Software\\Netscape");
    for (int n = 0; n < 8; ++n)
        SetUserValue(viewers, ("TYPE" + std::to_string(n)).c_str(), "text/x-other" + std::to_string(n));
    SetUserValue(viewers, "TYPE20001", "text/out-of-range");
    SetUserValue(suffixes, "text/x-other0", "oth");
    HKEY app;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Talvo.exe",
                              0, nullptr, 0, KEY_SET_VALUE, nullptr, &app, nullptr),
              ERROR_SUCCESS);
    const char path[] = "C:\\Kiv\\Talvo.exe";
    RegSetValueExA(app, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(app);

    RegisterNetscapeViewer();
    const std::string base = std::string(viewers);
    char value[64] = "";
    EXPECT_TRUE(ReadRegValueUnder(HKEY_CURRENT_USER, viewers, "TYPE8", value, sizeof value));
    EXPECT_STREQ(value, "application/x-kiv");
    EXPECT_TRUE(ReadRegValueUnder(HKEY_CURRENT_USER, viewers, "application/x-kiv", value, sizeof value));
    EXPECT_STREQ(value, path);
    EXPECT_TRUE(ReadRegValueUnder(HKEY_CURRENT_USER, suffixes, "application/x-kiv", value, sizeof value));
    EXPECT_STREQ(value, "uin");

    RegisterNetscapeViewer();
    EXPECT_FALSE(ReadRegValueUnder(HKEY_CURRENT_USER, viewers, "TYPE9", value, sizeof value));
    DeleteRegTree(HKEY_CURRENT_USER, "Software\\Netscape");
}

// The default browser's registration picks the link.
TEST_F(BrowserLinkTest, ChoosesTheLinkOfTheDefaultBrowser)
{
    struct Case {
        const char* application;
        BCBrowserKind kind;
        const char* service;
        const char* topic;
    };
    const std::vector<Case> cases = {
        {"IExplore", BC_BROWSER_IE, "iExplore", "WWW_OpenURL"},
        {"NetScape", BC_BROWSER_NETSCAPE, "NETSCAPE", "WWW_OpenURL"},
        {"Opera", BC_BROWSER_OTHER, "Opera", "WWW_Open"},
    };
    ClassValue topic("http\\shell\\open\\ddeexec\\Topic", "WWW_Open");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.application);
        ClassValue application("http\\shell\\open\\ddeexec\\Application", k.application);
        std::unique_ptr<BCBrowserLink> link(CreateBrowserLink(&dde));
        EXPECT_EQ(link->GetKind(), k.kind);
        EXPECT_EQ(link->GetService(), k.service);
        EXPECT_EQ(link->GetOpenTopic(), k.topic);
        EXPECT_NE(link->GetMailCommand(), nullptr);
    }
}

// Netscape without DDE: its own open command's program gets the URL as its
// arguments; both browsers' lists of URLs are read up to the first gap.
TEST_F(BrowserLinkTest, NetscapeOpensThroughItsCommandAndTheUrlListsAreRead)
{
    ClassValue command("http\\shell\\open\\command", "\"" + Here("launch_logger.exe") + "\" -url");
    BCNetscapeBrowserLink netscape(&dde);
    EXPECT_EQ(netscape.OpenUrl("kiv.test/n\x07"), 1);
    const std::string record = Launched();
    EXPECT_NE(record.find("launch_logger.exe\" \"http://kiv.test/n\"\n"), std::string::npos) << record;

    struct Case {
        const char* key;
        const char* format;
        BCBrowserLink* link;
    };
    BCIEBrowserLink ie(&dde);
    const Case cases[] = {
        {"Software\\Microsoft\\Internet Explorer\\TypedURLs", "url%d", &ie},
        {"Software\\Netscape\\Netscape Navigator\\URL History", "URL_%d", &netscape},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        DeleteRegTree(HKEY_CURRENT_USER, k.key);
        for (int n : {1, 2, 3, 5}) {
            char name[16];
            snprintf(name, sizeof name, k.format, n);
            SetUserValue(k.key, name, "http://kiv.test/" + std::to_string(n));
        }
        BCPtrArray list;
        int count = -1;
        EXPECT_EQ(k.link->ReadHistory(&list, &count), 1);
        ASSERT_EQ(count, 3);
        ASSERT_EQ(list.GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(static_cast<char*>(list[i]), ("http://kiv.test/" + std::to_string(i + 1)).c_str());
            delete[] static_cast<char*>(list[i]);
        }
        DeleteRegTree(HKEY_CURRENT_USER, k.key);
        BCPtrArray none;
        EXPECT_EQ(k.link->ReadHistory(&none, &count), -1);
        EXPECT_EQ(count, 0);
    }
    DeleteRegTree(HKEY_CURRENT_USER, "Software\\Netscape");
}
