// External applications: definitions in the owner's registry key, the
// servers text, matching, splitting and expanding command lines, and real
// launches through a logging program of ours registered as a program and as
// a file association.
#include "BCContact.h"
#include "BCExternalApp.h"
#include "Registry.h"
#include "SafeFileName.h"
#include "RegistryTestSupport.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes a text value under the current user and creates the key with any missing parents on the
// way, so a path ending in "SE\\Param1" needs no earlier call for SE. The length is strlen + 1
// because REG_SZ data includes its terminating zero.
void SetText(const std::string& key, const char* name, const char* value)
{
    HKEY h;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(h);
}

// Takes the same route as SetText for a REG_DWORD. The four bytes go in as they lie in memory, so
// 7 is stored as 07 00 00 00, the form the load test compares after saving.
void SetNumber(const std::string& key, const char* name, DWORD value)
{
    HKEY h;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
}

// Starts each test on an empty owner key and removes the whole tree afterwards, so definitions one
// test writes do not change the counts of the next.
class ExternalApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The owner has to be chosen first, since g_ownerKey, deleted on the next line, depends on
        // it. Deleting here as well as in TearDown covers a run that was interrupted before it
        // could clean up.
        SetOwnerKey(31337);
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
        m_key = ExternalsKeyPath();
    }
    void TearDown() override
    {
        // g_externalApps is shared by the whole process and the launch tests look definitions up
        // in it, so it is emptied here too.
        g_externalApps.DeleteAll();
        DeleteRegTree(HKEY_CURRENT_USER, g_ownerKey);
    }
    // Joins without adding a separator, so m_key must already end in a backslash for the name to
    // become a subkey.
    std::string Def(const char* name) { return m_key + name; }
    std::string m_key;
};

} // namespace

// Writes ten raw definitions, loads them into a local list and expects four to survive: CS, Cmd,
// Ext and SE. It then saves that list over the same key and reads the raw values back, which shows
// both what is kept and what is no longer there.
TEST_F(ExternalApps, DefinitionsLoadPerTypeAndThoseMissingRequiredValuesAreDropped)
{
    SetText(Def("Cmd"), "Type", "Command");
    SetText(Def("Cmd"), "Command Line", "-c %i");
    SetText(Def("Cmd"), "Path", "c:\\tools\\talk.exe");
    SetText(Def("Cmd"), "URL", "http://talk");
    SetNumber(Def("Cmd"), "Version", 7);
    // A command needs a path as well as its command line, so this entry is dropped on loading.
    SetText(Def("NoPath"), "Type", "Command");
    SetText(Def("NoPath"), "Command Line", "x");
    SetText(Def("Ext"), "Type", "Extension");
    SetText(Def("Ext"), "Format", "host=%i");
    SetText(Def("Ext"), "Extension", "kivt");
    // For the type File a format and an extension are not enough. This entry and FileNoPath both
    // have no path and both are dropped.
    SetText(Def("File"), "Type", "File");
    SetText(Def("File"), "Format", "f");
    SetText(Def("File"), "Extension", "dat");
    SetText(Def("FileNoPath"), "Type", "File");
    SetText(Def("FileNoPath"), "Format", "f");
    SetText(Def("FileNoPath"), "Extension", "dat");
    SetText(Def("CS"), "Type", "ClientServer");
    SetText(Def("CS"), "Client Command Line", "%i");
    SetText(Def("CS"), "Client Path", "c:\\c.exe");
    // Servers are read from Server1 upwards until a number is missing. With no Server3, the value
    // Server4 is not reached and two servers are loaded.
    SetText(Def("CS"), "Server1", "one");
    SetText(Def("CS"), "Server2", "two");
    SetText(Def("CS"), "Server4", "gap");
    SetText(Def("SE"), "Type", "ServerExtension");
    SetText(Def("SE"), "Format", "%1");
    SetText(Def("SE"), "Extension", "sxt");
    // NumParameters says how many ParamN subkeys belong to the definition. Inside the subkey
    // Param1, the values Param1 and Param2 are the choices for that one parameter, not further
    // parameters.
    SetNumber(Def("SE"), "NumParameters", 1);
    SetText(Def("SE") + "\\Param1", "ParamName", "level");
    SetText(Def("SE") + "\\Param1", "CanOtherChange", "Yes");
    SetText(Def("SE") + "\\Param1", "Param1", "easy");
    SetText(Def("SE") + "\\Param1", "Param2", "hard");
    SetText(Def("SEShort"), "Type", "ServerExtension");
    SetText(Def("SEShort"), "Format", "%1");
    SetText(Def("SEShort"), "Extension", "sxt");
    // Two parameters are announced but only the subkey Param1 exists. The definition is dropped as
    // a whole instead of being loaded with one parameter.
    SetNumber(Def("SEShort"), "NumParameters", 2);
    SetText(Def("SEShort") + "\\Param1", "ParamName", "level");
    SetText(Def("SEShort") + "\\Param1", "CanOtherChange", "No");
    // An unknown type, and on the next line no type at all: neither is loaded.
    SetText(Def("Odd"), "Type", "Game");
    SetText(Def("NoType"), "Path", "x");

    BCExternalAppList list;
    list.Load();
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.At(i)->m_name);
    // Sorting makes the check independent of the order in which the keys are enumerated. The
    // comparison is by byte, so "CS" stands before "Cmd" ('S' is 0x53, 'm' is 0x6D).
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CS", "Cmd", "Ext", "SE"}));

    // The name is matched without regard to case, but within the given type: the same name asked
    // for as an extension finds nothing below.
    BCExternalApp* cmd = list.FindByName(EXTERNAL_COMMAND, "cmd");
    ASSERT_NE(cmd, nullptr);
    EXPECT_STREQ(cmd->m_commandLine, "-c %i");
    EXPECT_STREQ(cmd->m_url, "http://talk");
    EXPECT_EQ(cmd->m_version, 7);
    EXPECT_EQ(list.FindByVersion(7), cmd);
    EXPECT_EQ(list.FindByName(EXTERNAL_EXTENSION, "Cmd"), nullptr);
    // Ext has no Version value, and -1 is what the definition holds then.
    EXPECT_EQ(list.FindByName(EXTERNAL_EXTENSION, "Ext")->m_version, -1);
    BCExternalApp* cs = list.FindByName(EXTERNAL_CLIENT_SERVER, "CS");
    ASSERT_EQ(cs->m_servers.GetCount(), 2) << "numbered without gaps";
    EXPECT_STREQ(cs->GetServer(1), "two");
    BCExternalApp* se = list.FindByName(EXTERNAL_SERVER_EXTENSION, "SE");
    ASSERT_EQ(se->m_paramDefs.GetCount(), 1);
    EXPECT_STREQ(se->GetParamDef(0)->m_name, "level");
    // The registry text "Yes" becomes the number 1.
    EXPECT_EQ(se->GetParamDef(0)->m_canOtherChange, 1);
    EXPECT_EQ(se->GetParamDef(0)->m_values.GetCount(), 2);

    // Saved again, each type writes its own values only.
    list.Save();
    EXPECT_EQ(RawRegistryValue(Def("Cmd"), "Type"), "Command");
    EXPECT_EQ(RawRegistryValue(Def("Cmd"), "Path"), "c:\\tools\\talk.exe");
    // RawRegistryValue gives "<missing>" for an absent value. A command has no use for Format, so
    // saving must not leave an empty one behind.
    EXPECT_EQ(RawRegistryValue(Def("Cmd"), "Format"), "<missing>");
    EXPECT_EQ(RawRegistryValue(Def("Ext"), "URL"), "<missing>");
    // A version of -1 means none and is not written, otherwise the next load would find a number
    // there.
    EXPECT_EQ(RawRegistryValue(Def("Ext"), "Version"), "<missing>");
    DWORD type = 0;
    // The length 4 is needed: built from the literal alone, the string would end at the first zero
    // byte and hold one character.
    EXPECT_EQ(RawRegistryValue(Def("Cmd"), "Version", &type), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(RawRegistryValue(Def("CS"), "Client Path"), "c:\\c.exe");
    EXPECT_EQ(RawRegistryValue(Def("CS"), "Server Path"), "<missing>");
    EXPECT_EQ(RawRegistryValue(Def("CS"), "Server3"), "<missing>");
    EXPECT_EQ(RawRegistryValue(Def("SE") + "\\Param1", "Param2"), "hard");
    EXPECT_EQ(RawRegistryValue(Def("NoPath"), "Type"), "<missing>") << "the key is written anew";
    // Loading what was saved must give the same four definitions, so no required value was lost in
    // writing.
    BCExternalAppList again;
    again.Load();
    EXPECT_EQ(again.GetCount(), 4);
}

// SetServers reads texts separated by '|' in two layouts: a plain list of names for a
// client-server program, and counted groups of servers and parameters for a server extension.
TEST(ExternalServers, ServersTextsFromTheServer)
{
    BCExternalApp cs(EXTERNAL_CLIENT_SERVER, "cs", "", "", nullptr, "c:\\c.exe", "c:\\s.exe", nullptr, 1);
    // A text without any separator is not taken as a list of one; no server results.
    cs.SetServers("alone");
    EXPECT_EQ(cs.m_servers.GetCount(), 0);
    // Empty tokens are skipped, so "a||b|" gives a and b, and index 1 is b.
    cs.SetServers("a||b|");
    ASSERT_EQ(cs.m_servers.GetCount(), 2);
    EXPECT_STREQ(cs.GetServer(1), "b");

    BCExternalApp se(EXTERNAL_SERVER_EXTENSION, "se", "%1", nullptr, "sxt", nullptr, nullptr, nullptr, 2);
    // Each group starts with its count: 2 servers (s1, s2), then 2 parameters. A parameter is its
    // name, whether the other side can change it, a value count and the values: level, 1, 2, easy,
    // hard, then mode, 0, 1, solo.
    se.SetServers("2|s1|s2|2|level|1|2|easy|hard|mode|0|1|solo");
    ASSERT_EQ(se.m_servers.GetCount(), 2);
    ASSERT_EQ(se.m_paramDefs.GetCount(), 2);
    EXPECT_STREQ(se.GetParamDef(1)->m_name, "mode");
    EXPECT_EQ(se.GetParamDef(0)->m_canOtherChange, 1);
    EXPECT_STREQ(static_cast<const char*>(se.GetParamDef(0)->m_values.GetAt(1)), "hard");
    // The copies start with the first choice of each parameter, so level is "easy". The array and
    // its objects belong to the caller, hence the two separate deletions below.
    BCPtrArray* parameters = se.CopyParameters();
    ASSERT_NE(parameters, nullptr);
    EXPECT_STREQ(static_cast<BCExternalParam*>(parameters->GetAt(0))->m_value, "easy");
    parameters->DeleteAllObjects<BCExternalParam>();
    delete parameters;

    // Counts beyond the tokens that follow them take only what is there.
    se.SetServers("999999|x|2000000000|p");
    // The first count takes the three tokens left (x, 2000000000 and p) as servers, and nothing
    // remains for parameters. The result is 3 and 0, not 5 and 2, because a new text replaces what
    // the previous one set.
    EXPECT_EQ(se.m_servers.GetCount(), 3);
    EXPECT_EQ(se.m_paramDefs.GetCount(), 0);
}

// Definitions are compared by type and by what they start, not by their own names. The same rule
// serves IsSameAs between two definitions and the list's searches.
TEST(ExternalMatching, SameAsAndFindForFile)
{
    // Programs are compared without folder, extension and case: a and b agree on the client but
    // differ in One and Two, while c with bare "client" and "one" matches a on both.
    BCExternalApp a(EXTERNAL_CLIENT_SERVER, "a", "", "", nullptr, "c:\\x\\Client.exe", "c:\\x\\One.exe", nullptr, -1);
    BCExternalApp b(EXTERNAL_CLIENT_SERVER, "b", "", "", nullptr, "d:\\client.EXE", "d:\\Two.exe", nullptr, -1);
    BCExternalApp c(EXTERNAL_CLIENT_SERVER, "c", "", "", nullptr, "client", "one", nullptr, -1);
    EXPECT_FALSE(a.IsSameAs(b)) << "other server program";
    EXPECT_TRUE(a.IsSameAs(c));
    // For extensions the file extension decides, again without case; the names e and f differ and
    // do not matter.
    BCExternalApp e1(EXTERNAL_EXTENSION, "e", "", nullptr, "KIVT", nullptr, nullptr, nullptr, -1);
    BCExternalApp e2(EXTERNAL_EXTENSION, "f", "", nullptr, "kivt", nullptr, nullptr, nullptr, -1);
    EXPECT_TRUE(e1.IsSameAs(e2));
    EXPECT_FALSE(e1.IsSameAs(a));

    BCExternalAppList list;
    list.Add(new BCExternalApp(a));
    list.Add(new BCExternalApp(e1));
    list.Add(new BCExternalApp(EXTERNAL_SERVER_EXTENSION, "s", "", nullptr, "sxt", nullptr, nullptr, nullptr, 3));
    // Client and server program must both match. With the server "two.exe" on the next line, the
    // same client is not enough.
    EXPECT_EQ(list.FindForFile(EXTERNAL_CLIENT_SERVER, "e:\\CLIENT.exe", "one.exe", nullptr), list.At(0));
    EXPECT_EQ(list.FindForFile(EXTERNAL_CLIENT_SERVER, "e:\\client.exe", "two.exe", nullptr), nullptr);
    EXPECT_EQ(list.FindForFile(EXTERNAL_EXTENSION, nullptr, nullptr, "Kivt"), list.At(1));
    EXPECT_EQ(list.FindForFile(EXTERNAL_SERVER_EXTENSION, nullptr, nullptr, "SXT"), list.At(2));
    // Find takes a whole definition. c was not added to the list, but it is the same as the copy
    // of a at index 0.
    EXPECT_EQ(list.Find(c), list.At(0));
}

// Breaks a command line, such as a file association holds, into the program path and the arguments
// that stand before the file placeholder.
TEST(ExternalCommandLines, SplitIntoProgramAndArguments)
{
    // The arguments end at %1, so -z is lost and the space before the placeholder stays ("-x -y
    // "). Leading blanks and a trailing line break are removed, doubled quotes around the program
    // count as one pair, and an empty line gives two empty texts.
    struct Case {
        const char *line, *program, *arguments;
    } cases[] = {
        {"\"C:\\Program Files\\App\\app.exe\" -x -y %1 -z", "C:\\Program Files\\App\\app.exe", "-x -y "},
        {"c:\\win\\notepad.exe %1", "c:\\win\\notepad.exe", ""},
        {"C:\\OLD\\TOOL.COM  /q\r\n", "C:\\OLD\\TOOL.COM", "/q"},
        {"c:\\viewer", "c:\\viewer", ""},
        {"\"\"c:\\a b\\q.exe\"\" arg", "c:\\a b\\q.exe", "arg"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string program, arguments;
        SplitCommandLine(c.line, program, arguments);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(arguments, c.arguments);
    }
}

// Expands placeholders from a contact and an address, and checks that values from outside cannot
// add arguments of their own. File contents follow slightly different rules, tested at the end.
TEST(ExternalCommandLines, PlaceholdersAndHostileValues)
{
    // The last name is null, so %l must expand to nothing: the case with "%f|%l|%e" yields
    // "First||me@x".
    BCContact user(0, 4711, "nick", "First", nullptr, "me@x", 0);
    struct Case {
        const char *text, *address, *expected;
    } cases[] = {
        {"-h %i -n %h %", "10.0.0.7", "-h \"10.0.0.7\" -n nick %"},
        {"\"%i\" %u %f|%l|%e %x", "host-1.lan:4000", "\"host-1.lan:4000\" 4711 First||me@x %x"},
        {"%i", "1.2.3.4 & del c:\\*", "\"\""},
        {"%i", "evil\"host", "\"\""},
        {"%i", "-badhost", "\"\""},
        {"%i", "host:99999", "\"\""},
        {"%1 %9", "a", "%1 %9"},
    };
    // %i is put in quotes, but not twice when the text already has them. An address with blanks, a
    // quote, a leading dash or a port above 65535 gives an empty pair of quotes. Unknown
    // placeholders, a lone % and, in a command line, %1 to %9 stay as written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandCommandLine(&user, c.address, c.text), c.expected);
    }
    // The literal is split because "\x01d" would be read as one character, 0x1D. Quotes, line
    // breaks and control characters are removed from the nickname, which leaves "abcd".
    BCContact hostile(0, 1,
                      "a\"b\r\nc\x01"
                      "d",
                      nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(ExpandCommandLine(&hostile, "", "%h"), "abcd");
    BCContact longNick(0, 1, std::string(400, 'n').c_str(), nullptr, nullptr, nullptr, 0);
    // A single value is cut to 255 characters, here from 400.
    EXPECT_EQ(ExpandCommandLine(&longNick, "", "%h").size(), 255u);
    // The expansion grows past the old 1024-byte buffer; the buffer form cuts.
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "%h ";
    // Ten values of 255 characters, each with a blank behind it, make 2560.
    EXPECT_EQ(ExpandCommandLine(&longNick, "", many.c_str()).size(), 10u * 256u);
    char small[16];
    // Of the 16 bytes, 15 hold text and one the terminating zero: three times "nick " fits exactly
    // and the fourth is cut off.
    EXPECT_STREQ(ExpandCommandLine(&user, "1.2.3.4", small, sizeof small, "%h %h %h %h"), "nick nick nick ");
    // File contents: parameters, and no UIN.
    BCPtrArray parameters;
    // The parameters live on the stack and the array holds their addresses, so DeleteAllObjects
    // must not be called on it here.
    BCExternalParam level("level", 1, "hard"), mode("mode", 0, "x\ny");
    parameters.Add(&level);
    parameters.Add(&mode);
    // In a file the address is not quoted. %1 and %2 take the parameter values, with the line
    // break removed from "x\ny"; %3 has no parameter and %u is not supported there, so both stay.
    EXPECT_EQ(ExpandFileFormat(&user, "10.0.0.7", &parameters, "%i:%1:%2:%3:%u"), "10.0.0.7:hard:xy:%3:%u");
}

// An extension may have one to eight letters or digits and must not be one that Windows would run
// or follow. The lists include both edges: eight characters pass, nine and none are refused.
TEST(ExternalCommandLines, SafeExtensions)
{
    for (const char* ok : {"kivt", "txt", "A1", "abcdefgh"})
        EXPECT_TRUE(IsSafeExtension(ok)) << ok;
    for (const char* bad :
         {"exe", "BAT", "cmd", "js", "lnk", "url", "ps1", "msi", "hta", "", "abcdefghi", "t.xt", "a b", "..\\x"})
        EXPECT_FALSE(IsSafeExtension(bad)) << bad;
}

namespace {

// Binary mode keeps carriage returns, which the extension test compares. A file that does not
// exist yet gives an empty text, so WaitForRecords can poll before the logger has written
// anything.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Builds a path beside the running test program, whatever the current folder is. The + 1 keeps the
// last backslash.
std::string Here(const char* name)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// The logger's records, waiting for the started program to write them.
std::vector<std::string> WaitForRecords(const std::string& log, size_t count)
{
    std::vector<std::string> records;
    // 200 tries of 50 ms give the program about ten seconds. After that the records found so far
    // are returned, so callers must check the size themselves.
    for (int tries = 0; tries < 200; ++tries) {
        std::string all = ReadAll(log);
        // Each try reads the log from its beginning, so the records of the previous try have to go
        // or they would be counted twice.
        records.clear();
        size_t start = 0, end;
        // A record counts once its "end" line is complete; one still being written is left for the
        // next try. The marker "\nend\n" is five characters long, hence the step of 5.
        while ((end = all.find("\nend\n", start)) != std::string::npos) {
            records.push_back(all.substr(start, end - start));
            start = end + 5;
        }
        if (records.size() >= count)
            break;
        // Waiting for another process to write its file, not timing.
        Sleep(50);
    }
    return records;
}

std::string Field(const std::string& record, const char* name)
{
    std::string key = std::string(name) + "=";
    size_t at = record.find(key);
    if (at == std::string::npos)
        return "<none>";
    // The last field has no line break after it, because WaitForRecords cut the record before
    // "\nend\n"; it then runs to the end of the record.
    size_t end = record.find('\n', at);
    return record.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// Real launches are observed from outside: the started logger writes to a file named by an
// environment variable, and the test waits for its records there. A program is reached by its path
// or through the association for ".kivt" set up here.
class Launches : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_logger = Here("launch_logger.exe");
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // The process id keeps the logs of test runs at the same time apart. An old file is
        // deleted next because its records would be counted as new ones.
        m_log = std::string(temp) + "kiv_launch_" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(m_log.c_str());
        // Started programs inherit the environment, so this must be set before the first launch.
        SetEnvironmentVariableA("KIV_LAUNCH_LOG", m_log.c_str());
        // ".kivt" files open with the logger.
        SetClass(".kivt", nullptr, "KivTest.File");
        // Both parts are quoted so that a blank in the logger's folder or in the file's path does
        // not split the command.
        SetClass("KivTest.File\\Shell\\Open\\Command", nullptr, ("\"" + m_logger + "\" \"%1\"").c_str());
    }
    void TearDown() override
    {
        g_externalApps.DeleteAll();
        DeleteRegTree(HKEY_CLASSES_ROOT, ".kivt");
        DeleteRegTree(HKEY_CLASSES_ROOT, "KivTest.File");
        SetEnvironmentVariableA("KIV_LAUNCH_LOG", nullptr);
        DeleteFileA(m_log.c_str());
    }
    // A null name writes the default value of the key, which is where Windows looks for the file
    // type and for its open command.
    static void SetClass(const char* key, const char* name, const char* value)
    {
        HKEY h;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
        RegCloseKey(h);
    }
    // Puts the definition into the global list, without which Launch refuses it, and hands the
    // same pointer back. Tests do not delete it; TearDown clears the list.
    BCExternalApp* Listed(BCExternalApp* app)
    {
        g_externalApps.Add(app);
        return app;
    }
    std::string m_logger, m_log;
    BCContact m_user{0, 4711, "nick", "First", nullptr, "me@x", 0};
};

} // namespace

TEST_F(Launches, ACommandStartsWithItsExpandedLineInItsFolder)
{
    BCExternalApp* app = Listed(new BCExternalApp(EXTERNAL_COMMAND, "Talk", "-peer %i -name %h -uin %u", nullptr,
                                                  nullptr, m_logger.c_str(), nullptr, nullptr, -1));
    // The address is a number with its first part in the lowest byte: 0x0701000a is 0a, 00, 01,
    // 07, or 10.0.1.7.
    ASSERT_TRUE(app->LaunchForAddress(&m_user, 0x0701000a, 1));
    std::vector<std::string> records = WaitForRecords(m_log, 1);
    ASSERT_EQ(records.size(), 1u);
    std::string command = Field(records[0], "command");
    const std::string arguments = "-peer \"10.0.1.7\" -name nick -uin 4711";
    // Without this check a shorter command would make the subtraction below wrap round. The end
    // alone is compared, so the way the program path is written in front does not matter.
    ASSERT_GT(command.size(), arguments.size());
    EXPECT_EQ(command.substr(command.size() - arguments.size()), arguments);
    EXPECT_NE(command.find("launch_logger.exe"), std::string::npos);
    std::string folder = m_logger.substr(0, m_logger.find_last_of('\\'));
    EXPECT_EQ(_stricmp(Field(records[0], "folder").c_str(), folder.c_str()), 0);
}

TEST_F(Launches, AnExtensionWritesItsFileAndOpensItThroughTheAssociation)
{
    BCExternalApp* app = Listed(new BCExternalApp(EXTERNAL_EXTENSION, "Board", "host=%i\r\nnick=%h", nullptr, "kivt",
                                                  nullptr, nullptr, nullptr, -1));
    ASSERT_TRUE(app->Launch(&m_user, "10.0.0.9", 1));
    std::vector<std::string> records = WaitForRecords(m_log, 1);
    ASSERT_EQ(records.size(), 1u);
    // The line break in the format is "\r\n" and Field stops at "\n", so the "\r" stays. The
    // nickname on the second line is looked for in the whole record instead.
    EXPECT_EQ(Field(records[0], "contents"), "host=10.0.0.9\r");
    EXPECT_NE(records[0].find("nick=nick"), std::string::npos);
    std::string command = Field(records[0], "command");
    EXPECT_NE(command.find("kiv"), std::string::npos);
    EXPECT_NE(command.find(".kivt"), std::string::npos);

    // A file written for the program through the list's extension.
    ASSERT_TRUE(RunExternalWithFile(&m_user, "level=%1", "kivt", "1.2.3.4", nullptr));
    EXPECT_EQ(WaitForRecords(m_log, 2).size(), 2u);
}

// Starting depends on being the very object in the owner's list, not on having the same contents,
// and even a listed definition is refused when its file extension is one that runs.
TEST_F(Launches, DefinitionsOutsideTheOwnersListAndDangerousFilesAreNeverStarted)
{
    // As a peer's request would describe a program: not in the owner's list.
    BCExternalApp peerBuilt(EXTERNAL_COMMAND, "Evil", "-x", nullptr, nullptr, m_logger.c_str(), nullptr, nullptr, -1);
    EXPECT_FALSE(peerBuilt.Launch(&m_user, "10.0.0.1", 1));
    // The inner object becomes the first entry of the list and the outer one is an identical copy
    // of it, so the refusal below can come from identity alone.
    BCExternalApp copy(*Listed(new BCExternalApp(peerBuilt)));
    EXPECT_FALSE(copy.Launch(&m_user, "10.0.0.1", 1)) << "a copy is not the listed definition";
    BCExternalApp* batch = Listed(
        new BCExternalApp(EXTERNAL_EXTENSION, "Batch", "echo hi", nullptr, "bat", nullptr, nullptr, nullptr, -1));
    EXPECT_FALSE(batch->Launch(&m_user, "10.0.0.1", 1));
    // Windows could open ".kivt" through the association, but at this point the list has no
    // definition with that extension.
    EXPECT_FALSE(RunExternalWithFile(&m_user, "x", "kivt", "1.2.3.4", nullptr)) << "no listed definition";
    EXPECT_FALSE(RunExternalWithFile(&m_user, "x", "cmd", "1.2.3.4", nullptr));
    // The listed one does start, and is the only record in the log.
    ASSERT_TRUE(g_externalApps.At(0)->Launch(&m_user, "10.0.0.1", 1));
    EXPECT_EQ(WaitForRecords(m_log, 1).size(), 1u);
    // Asking for a second record uses up the full wait of about ten seconds, which gives a program
    // started by mistake the time to show up.
    EXPECT_EQ(WaitForRecords(m_log, 2).size(), 1u);
}

TEST_F(Launches, TemporaryNamesAreNewAndLeaveNoPlaceholder)
{
    char first[MAX_PATH], second[MAX_PATH];
    ASSERT_TRUE(MakeTempFileName(first, "kivt"));
    ASSERT_TRUE(MakeTempFileName(second, "kivt"));
    EXPECT_STRNE(first, second);
    std::string name = first;
    EXPECT_EQ(name.substr(name.size() - 5), ".kivt");
    EXPECT_NE(name.find("kiv"), std::string::npos);
    // Replaces the four letters "kivt" by "tmp", so the name ends in ".tmp"; no file of that name
    // may be left behind.
    std::string placeholder = name.substr(0, name.size() - 4) + "tmp";
    EXPECT_EQ(GetFileAttributesA(placeholder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// IsAvailable is tested against real files: Notepad from the Windows folder and paths that do not
// exist.
TEST(ExternalIcons, AProgramThatExistsIsAvailable)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string notepad = std::string(windows) + "\\notepad.exe";
    BCExternalApp present(EXTERNAL_COMMAND, "Pad", "", nullptr, nullptr, notepad.c_str(), nullptr, nullptr, -1);
    EXPECT_TRUE(present.IsAvailable());
    BCExternalApp missing(EXTERNAL_COMMAND, "None", "", nullptr, nullptr, "c:\\no\\such.exe", nullptr, nullptr, -1);
    EXPECT_FALSE(missing.IsAvailable());
    BCExternalApp half(EXTERNAL_CLIENT_SERVER, "Half", "", "", nullptr, notepad.c_str(), "c:\\no\\server.exe", nullptr,
                       -1);
    EXPECT_FALSE(half.IsAvailable()) << "both programs are needed";
}

// Characters not allowed in a name become '_'. Names that Windows treats specially are refused:
// dots alone, a dot or blank at the end, and device names in either case, also with an extension.
// "COM0" and "console" only resemble device names and pass.
TEST(SafeFileNames, UserTextsBecomeOrdinaryFileNames)
{
    struct Case {
        const char* text;
        const char* name; // null: refused
    } cases[] = {
        {"My Links", "My Links"}, {"a/b:c*d", "a_b_c_d"}, {"..\\..\\x", ".._.._x"}, {".", nullptr},
        {"..", nullptr},          {"name.", nullptr},     {"name ", nullptr},       {"", nullptr},
        {"CON", nullptr},         {"nul.txt", nullptr},   {"Com3", nullptr},        {"lpt9.url", nullptr},
        {"COM0", "COM0"},         {"console", "console"}, {"AUX .kiv", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[64];
        bool ok = MakeSafeFileName(c.text, out, sizeof out);
        EXPECT_EQ(ok, c.name != nullptr);
        if (c.name && ok) {
            EXPECT_STREQ(out, c.name);
        }
    }
    // "longer" needs seven bytes with its zero. A buffer too small is a refusal, not a shortened
    // name.
    char small[4];
    EXPECT_FALSE(MakeSafeFileName("longer", small, sizeof small));
}
