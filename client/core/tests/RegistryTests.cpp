// The client's registry layer against Wine's registry: value forms, the
// one-shot functions, deleting trees, the server and department lists.
#include "ClientGlobals.h"
#include "Departments.h"
#include "Registry.h"
#include "RegistryTestSupport.h"
#include "ServerList.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Works under a private owner of the client's own key.
class ClientRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id 12345 gives owner 900345, so test processes with other last digits work under
        // other keys.
        m_uin = 900000 + GetCurrentProcessId() % 1000;
        SetOwnerKey(m_uin);
        // Removes what an interrupted run under the same number may have left. The result is
        // ignored because the key is usually absent, which DeleteRegTree reports as an error.
        DeleteRegTree(HKEY_CURRENT_USER, Owner().c_str());
        // RegCreateKeyExA also creates the missing keys above Prefs. The tests write through this
        // handle, so a failure must end the test here.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (Owner() + "Prefs").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &m_prefs, nullptr),
                  ERROR_SUCCESS);
    }
    // Deletes the tree that g_ownerKey names at this moment, so a test that switches the owner has
    // to switch back first. The handle is closed before its key is deleted.
    void TearDown() override
    {
        RegCloseKey(m_prefs);
        DeleteRegTree(HKEY_CURRENT_USER, Owner().c_str());
    }
    std::string Owner() const { return g_ownerKey; }
    // Stores type and bytes exactly as given, past the client's own writers, so the readers can be
    // shown forms those writers may not produce.
    void SetRaw(const char* name, DWORD type, const std::string& data)
    {
        RegSetValueExA(m_prefs, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    }
    // Reads past the client's readers, so a mistake shared by its writer and reader would still
    // show. An absent value gives "<missing>", which differs from an empty one.
    std::string Raw(const std::string& key, const char* name, DWORD* type = nullptr)
    {
        return RawRegistryValue(key, name, type);
    }
    // Gives false for any failure to open the key, not just for a missing one.
    bool KeyExists(const std::string& path)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // The number goes straight into the key name, so callers can leave gaps. The full path is
    // passed as the base with an empty sub key. Version -1 means that no Version value is written.
    void AddServer(int n, const char* host, DWORD port, int version = -1)
    {
        std::string key = Owner() + "Prefs\\Servers\\Server" + std::to_string(n);
        WriteRegString(HKEY_CURRENT_USER, key.c_str(), "", "Host", host);
        WriteRegDword(HKEY_CURRENT_USER, key.c_str(), "", "Port", port);
        if (version != -1)
            WriteRegDword(HKEY_CURRENT_USER, key.c_str(), "", "Version", DWORD(version));
    }

    uint32_t m_uin = 0;
    HKEY m_prefs = nullptr;
};

} // namespace

TEST_F(ClientRegistry, OwnerKeyEndsInABackslash)
{
    // The closing backslash lets callers append a sub key name directly, as Owner() + "Prefs"
    // does.
    SetOwnerKey(12345);
    EXPECT_STREQ(g_ownerKey, "Software\\Orvelline\\Talvo\\Owners\\12345\\");
    // Without this, TearDown would delete the tree of owner 12345 and leave this test's own
    // behind.
    SetOwnerKey(m_uin);
}

TEST_F(ClientRegistry, ReadsValuesOnlyInTheirOwnForm)
{
    // Each value is read in all three ways. "yes" and "Yes " are valid texts but no flags, since
    // the flag compares exactly; forty letters do not fit the 32-byte buffer; the same four bytes
    // count as the number 7 under REG_DWORD and are refused under REG_BINARY.
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        int yesNo;        // -1: refused
        const char* text; // null: refused
        int number;       // -1: refused
    } cases[] = {
        {"yes", REG_SZ, "Yes", 1, "Yes", -1},
        {"yesNul", REG_SZ, std::string("Yes", 4), 1, "Yes", -1},
        {"noExpand", REG_EXPAND_SZ, std::string("No", 3), 0, "No", -1},
        {"lower", REG_SZ, "yes", -1, "yes", -1},
        {"trailingBlank", REG_SZ, "Yes ", -1, "Yes ", -1},
        {"longText", REG_SZ, std::string(40, 'x'), -1, nullptr, -1},
        {"dword", REG_DWORD, std::string("\x07\x00\x00\x00", 4), -1, nullptr, 7},
        {"binary", REG_BINARY, std::string("\x07\x00\x00\x00", 4), -1, nullptr, -1},
    };
    for (const auto& c : cases)
        SetRaw(c.name, c.type, c.data);
    BCRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, g_ownerKey, "Prefs"), 1);
    for (const auto& c : cases) {
        // The starting values 5, "kept" and 99 show that a refused read leaves the caller's
        // variable untouched, so callers can preset a default.
        int flag = 5;
        EXPECT_EQ(key.ReadYesNo(c.name, &flag), c.yesNo >= 0) << c.name;
        EXPECT_EQ(flag, c.yesNo >= 0 ? c.yesNo : 5) << c.name;
        char text[32] = "kept";
        EXPECT_EQ(key.ReadString(c.name, text, sizeof text), c.text != nullptr) << c.name;
        EXPECT_STREQ(text, c.text ? c.text : "kept") << c.name;
        DWORD number = 99;
        EXPECT_EQ(key.ReadDword(c.name, &number), c.number >= 0) << c.name;
        EXPECT_EQ(number, c.number >= 0 ? DWORD(c.number) : 99u) << c.name;
    }
    char small[4];
    // The terminator needs room too: "No" takes exactly three bytes, "Yes" would take four and is
    // refused.
    EXPECT_EQ(key.ReadString("noExpand", small, 3), 1) << "two characters fit in three bytes";
    EXPECT_EQ(key.ReadString("yes", small, 3), 0);
}

TEST_F(ClientRegistry, WritesTextsWithoutTheirTerminator)
{
    ASSERT_EQ(WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Flag", 1), 1);
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Text", "abc"), 1);
    // A null text is stored as an empty value; the write neither fails nor skips it.
    ASSERT_EQ(WriteRegString(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Null", nullptr), 1);
    ASSERT_EQ(WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Number", 0xDEADBEEF), 1);
    ASSERT_EQ(WriteRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Block", "\x01\x02", 2), 1);
    DWORD type = 0;
    EXPECT_EQ(Raw(Owner() + "Prefs", "Flag", &type), "Yes");
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(Raw(Owner() + "Prefs", "Text"), "abc");
    EXPECT_EQ(Raw(Owner() + "Prefs", "Null"), "");
    WriteRegYesNo(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Flag", 0);
    EXPECT_EQ(Raw(Owner() + "Prefs", "Flag"), "No");

    DWORD number = 0;
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Number", &number), 1);
    EXPECT_EQ(number, 0xDEADBEEFu);
    char block[8];
    // Holds the buffer's size going in and the number of bytes read coming out, so it must be set
    // again before each call.
    DWORD length = sizeof block;
    EXPECT_EQ(ReadRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Block", block, &length), 1);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, g_ownerKey, "Missing\\", "Number", &number), 0);
}

TEST_F(ClientRegistry, RectanglesUseFourNamedValues)
{
    // The numbers are left, top, right and bottom edges, not a width and height. -10 is stored as
    // f6 ff ff ff, and 400, which is 0x190, as 90 01 00 00.
    ASSERT_EQ(WriteRegRect(HKEY_CURRENT_USER, g_ownerKey, "Windows", "Main", -10, 20, 300, 400), 1);
    std::string key = Owner() + "Windows";
    EXPECT_EQ(Raw(key, "Main-Left"), std::string("\xf6\xff\xff\xff", 4));
    EXPECT_EQ(Raw(key, "Main-Bottom"), std::string("\x90\x01\x00\x00", 4));
    RECT r = {};
    ASSERT_EQ(ReadRegRect(HKEY_CURRENT_USER, g_ownerKey, "Windows", "Main", &r), 1);
    EXPECT_EQ(r.left, -10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 400);

    // With Top gone, left and right are filled but top keeps its 1, so the reader asks for both of
    // them before Top. After a 0 the rectangle is a mixture and must not be used.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Main-Top");
    RECT partial = {1, 1, 1, 1};
    EXPECT_EQ(ReadRegRect(HKEY_CURRENT_USER, g_ownerKey, "Windows", "Main", &partial), 0);
    EXPECT_EQ(partial.left, -10) << "values before the missing one are kept";
    EXPECT_EQ(partial.right, 300);
    EXPECT_EQ(partial.top, 1);
}

TEST_F(ClientRegistry, DeletesWholeTrees)
{
    // One write creates the whole chain of keys, giving the deletion several levels to go through;
    // the plain RegDeleteKey call refuses a key that has sub keys.
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Tree\\a\\b\\c", "x", 1);
    WriteRegDword(HKEY_CURRENT_USER, g_ownerKey, "Tree\\d", "y", 2);
    // An empty or null path would mean the root, HKEY_CURRENT_USER itself, so it is refused before
    // anything is deleted.
    EXPECT_EQ(DeleteRegTree(HKEY_CURRENT_USER, ""), 1010);
    EXPECT_EQ(DeleteRegTree(HKEY_CURRENT_USER, nullptr), 1010);
    EXPECT_EQ(DeleteRegTree(HKEY_CURRENT_USER, (Owner() + "Tree").c_str()), 0);
    EXPECT_FALSE(KeyExists(Owner() + "Tree"));
    EXPECT_TRUE(KeyExists(Owner() + "Prefs"));
    EXPECT_EQ(DeleteRegTree(HKEY_CURRENT_USER, (Owner() + "Tree").c_str()), ERROR_FILE_NOT_FOUND);
}

TEST_F(ClientRegistry, ValuesUnderAPathAndOnAnOpenKey)
{
    std::string path = Owner() + "Prefs";
    // A null name addresses the key's default value. Seven bytes are the letters alone, without a
    // terminator.
    RegSetValueExA(m_prefs, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 7);
    char text[32];
    EXPECT_EQ(ReadRegValueUnder(HKEY_CURRENT_USER, path.c_str(), nullptr, text, sizeof text), 1);
    EXPECT_STREQ(text, "default");
    // Returns 0 on success, as Windows calls do, while the writers that take a path return 1; the
    // two results must not be checked alike.
    EXPECT_EQ(WriteRegStringValue(m_prefs, "Direct", "value"), 0);
    EXPECT_EQ(ReadRegStringValue(m_prefs, "Direct", text, sizeof text), 1);
    EXPECT_STREQ(text, "value");
    DWORD number = 0;
    WriteRegDword(HKEY_CURRENT_USER, path.c_str(), "", "N", 3);
    EXPECT_EQ(ReadRegDwordUnder(HKEY_CURRENT_USER, path.c_str(), "N", &number), 1);
    EXPECT_EQ(ReadRegDwordValue(m_prefs, "N", &number), 1);
    EXPECT_EQ(number, 3u);
}

TEST_F(ClientRegistry, ServerListLoadsUpToAGapAndSavesRenumbered)
{
    // Number 3 is left out: loading counts up from Server1 and stops at the first missing key, so
    // delta is never reached.
    AddServer(1, "alpha", 4000);
    AddServer(2, "beta", 4001, 12);
    AddServer(4, "delta", 4003);
    std::string base = Owner() + "Prefs\\Servers";
    BCServerList list;
    list.Load(base.c_str(), "");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.At(0)->m_host, "alpha");
    EXPECT_EQ(list.At(0)->m_version, -1);
    EXPECT_EQ(list.At(1)->m_version, 12);

    // The list takes over the entry; the test does not delete it.
    list.Add(new BCServerEntry("gamma", 4002, -1));
    // Entries are numbered by position, so alpha, beta and gamma become Server1 to Server3. The
    // old Server4 has to go, or the next load would find delta directly after gamma.
    list.Save(base.c_str(), "");
    EXPECT_FALSE(KeyExists(base + "\\Server4"));
    EXPECT_EQ(Raw(base + "\\Server3", "Host"), "gamma");
    EXPECT_EQ(Raw(base + "\\Server1", "Version"), "<missing>") << "-1 is not written";
    EXPECT_EQ(Raw(base + "\\Server2", "Version"), std::string("\x0c\0\0\0", 4));

    int index = -1;
    // Searches by version, and sets the index even on failure: with three entries, a version that
    // none has gives 3, which is not a valid position.
    EXPECT_EQ(list.Find(12, &index), list.At(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.Find(99, &index), nullptr);
    EXPECT_EQ(index, 3) << "the count when none";
    EXPECT_EQ(list.FindByHostPort("gamma", 4002), list.At(2));
    EXPECT_EQ(list.FindByHostPort("Gamma", 4002), nullptr) << "hosts compare exactly";
    // Host and port alone decide: version 77 still finds beta, whose version is 12.
    EXPECT_EQ(list.FindEqual(BCServerEntry("beta", 4001, 77)), list.At(1));
    // A null host equals another null host but not an empty text.
    EXPECT_TRUE(BCServerEntry(nullptr, 1, -1).Matches(nullptr, 1));
    EXPECT_FALSE(BCServerEntry(nullptr, 1, -1).Matches("", 1));
}

TEST_F(ClientRegistry, OwnerWithoutServersGetsTheDefaultUnsaved)
{
    // The default server is global state shared with the other tests, so the pointer is kept here
    // and put back at the end.
    char* saved = g_defaultServerHost;
    // Allocated with new[] to match the delete[] below; eleven letters are followed by zeros up to
    // fourteen bytes.
    g_defaultServerHost = new char[14]{'k', 'i', 'v', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0};
    g_defaultServerPort = 4100;
    std::string base = Owner() + "Prefs\\Servers";
    BCServerList list;
    // With no Server1 key the list gets one entry built from the default host and port. It exists
    // in memory alone: the key is still absent afterwards.
    list.Load(base.c_str(), "");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.At(0)->m_host, "kiv.example");
    EXPECT_EQ(list.At(0)->m_port, 4100);
    EXPECT_EQ(list.At(0)->m_version, -1);
    EXPECT_FALSE(KeyExists(base));
    delete[] g_defaultServerHost;
    g_defaultServerHost = saved;
    g_defaultServerPort = 4000;
}

TEST_F(ClientRegistry, DepartmentsFromTheRegistryAndFromPackets)
{
    ZCMemoryStream packet;
    // The packet starts with the number of departments, followed by a code and a name for each.
    packet.WriteInt(3);
    packet.WriteInt(10);
    packet.WriteString("Sales");
    packet.WriteInt(20);
    packet.WriteString("Support");
    packet.WriteInt(30);
    // The length promises nine bytes but three follow, so reading the third name runs past the
    // end.
    packet.WriteShort(9); // the third name is cut off
    packet.WriteBlock("Eng", 3);
    // Reads stop at the bytes written, not at the stream's slack.
    ZCMemoryStream exact;
    // Copies just the bytes up to the write position, which makes the cut-off name end where the
    // data ends.
    exact.WriteBlock(packet.GetBuffer(), packet.GetPosition());
    exact.Seek(0);

    BCDepartmentInfo info;
    // An earlier department that the packet must replace: two remain afterwards, not three.
    info.m_departments.Add(new BCDepartment);
    // The 5 is the list's version, which does not come from the packet. The two complete
    // departments are kept although the third fails.
    info.ReadFromPacket(5, exact);
    ASSERT_EQ(info.m_departments.GetCount(), 2);
    EXPECT_STREQ(info.m_departments.GetName(20), "Support");
    // An unknown code gives a fixed text instead of null, so the result can be shown directly.
    EXPECT_STREQ(info.m_departments.GetName(30), "Not Entered");
    info.m_pinHeader = new char[5]{'P', 'I', 'N', ':', 0};
    info.Save();
    // The header is saved by a call of its own, into Prefs itself and not below Departments, and
    // is loaded separately too.
    info.SavePinHeader();
    // Keys count from 1, so the entry at index 1 is Department2.
    EXPECT_EQ(Raw(Owner() + "Prefs\\Departments\\Department2", "Department"), "Support");
    EXPECT_EQ(Raw(Owner() + "Prefs", "PINHeader"), "PIN:");

    BCDepartmentInfo loaded;
    loaded.Load();
    loaded.LoadPinHeader();
    EXPECT_EQ(loaded.m_version, 5);
    ASSERT_EQ(loaded.m_departments.GetCount(), 2);
    EXPECT_EQ(loaded.m_departments.At(0)->code, 10);
    EXPECT_STREQ(loaded.m_pinHeader, "PIN:");
    loaded.Clear();
    EXPECT_EQ(loaded.m_version, 0);
    EXPECT_EQ(loaded.m_pinHeader, nullptr);
    EXPECT_EQ(loaded.m_departments.GetCount(), 0);

    char* field = new char[4]{'o', 'l', 'd', 0};
    ZCMemoryStream empty;
    // The new text has to be read before the old one is freed, otherwise a failed read would leave
    // a dangling pointer. The caller still owns the text and deletes it.
    ReplaceStringFromStream(&field, empty);
    EXPECT_STREQ(field, "old") << "a failed read keeps the text";
    delete[] field;
}
