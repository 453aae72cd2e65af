// The registry reader and helpers against Wine's real registry.
#include "BCRegReader.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Gives each test a key of its own under the current user. The process id in the path keeps test
// programs running at the same time apart, and the path ends in a backslash so that a subkey name
// can be appended directly.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = "Software\\KivTests\\" + std::to_string(GetCurrentProcessId()) + "\\";
        // Creates the missing parent keys as well. A failure here is fatal, and the test body is
        // then not run with a null handle.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (m_path + "Parameters").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &m_key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // The handle goes first, since a deleted key lingers while a handle to it is open. The
        // tree also covers keys the tests add, such as Files.
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
    }
    void SetRaw(const char* name, DWORD type, const std::string& data)
    {
        // Stores exactly the bytes given, with no terminator added, so tests can write values that
        // the normal setters would not.
        RegSetValueExA(m_key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    }
    std::string Params() const { return m_path + "Parameters"; }

    std::string m_path;
    HKEY m_key = nullptr;
};

} // namespace

TEST_F(RegistryTest, QueryBoolAcceptsOnlyExactYesAndNo)
{
    // A size one above the text stores its NUL too, while "noNul" stores just three bytes and must
    // still be read. A flag of 7 means the output was left alone, as a successful read gives 0 or
    // 1.
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        int ok, flag;
    } cases[] = {
        {"yes", REG_SZ, std::string("Yes", 4), 1, 1},
        {"no", REG_SZ, std::string("No", 3), 1, 0},
        {"noNul", REG_SZ, "Yes", 1, 1},
        {"expand", REG_EXPAND_SZ, std::string("No", 3), 1, 0},
        {"lower", REG_SZ, std::string("yes", 4), 0, 7},
        {"upper", REG_SZ, std::string("NO", 3), 0, 7},
        {"other", REG_SZ, std::string("True", 5), 0, 7},
        {"long", REG_SZ, std::string("Yes       ", 11), 0, 7},
        {"dword", REG_DWORD, std::string("\x01\x00\x00\x00", 4), 0, 7},
    };
    for (const auto& c : cases)
        SetRaw(c.name, c.type, c.data);
    BCRegReader reader;
    ASSERT_EQ(reader.Open(HKEY_CURRENT_USER, Params().c_str()), 1);
    for (const auto& c : cases) {
        int flag = 7;
        EXPECT_EQ(reader.QueryBool(c.name, &flag), c.ok) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
    int flag = 7;
    EXPECT_EQ(reader.QueryBool("absent", &flag), 0);
    EXPECT_EQ(flag, 7);
}

TEST_F(RegistryTest, QueryDwordAndQueryStringCheckTypesAndSizes)
{
    // Little-endian bytes: 0x0FA0 is 4000.
    SetRaw("port", REG_DWORD, std::string("\xA0\x0F\x00\x00", 4));
    SetRaw("text", REG_SZ, std::string("abcdefg", 8));
    SetRaw("path", REG_EXPAND_SZ, std::string("%TEMP%\\x", 9));
    BCRegReader reader;
    ASSERT_EQ(reader.Open(HKEY_CURRENT_USER, Params().c_str()), 1);

    DWORD number = 5;
    EXPECT_EQ(reader.QueryDword("port", &number), 1);
    EXPECT_EQ(number, 4000u);
    number = 5;
    EXPECT_EQ(reader.QueryDword("text", &number), 0);
    EXPECT_EQ(number, 5u);

    // The stored text is 7 characters and a NUL, so 8 bytes just hold it and 7 do not. The short
    // buffer must keep its old text and not receive a cut one.
    char exact[8], tooSmall[7] = "keep!", big[32];
    EXPECT_EQ(reader.QueryString("text", exact, sizeof exact), 1) << "size - 1 characters fit";
    EXPECT_STREQ(exact, "abcdefg");
    EXPECT_EQ(reader.QueryString("text", tooSmall, sizeof tooSmall), 0);
    EXPECT_STREQ(tooSmall, "keep!");
    EXPECT_EQ(reader.QueryString("path", big, sizeof big), 1);
    EXPECT_STREQ(big, "%TEMP%\\x") << "expandable strings are not expanded";
    // A number is not turned into text, just as text was not read as a number above.
    EXPECT_EQ(reader.QueryString("port", big, sizeof big), 0);
}

TEST_F(RegistryTest, MissingKeysFailAndLeaveOutputs)
{
    BCRegReader reader;
    // The failed Open leaves the reader without a key, and the query after it must cope with that.
    EXPECT_EQ(reader.Open(HKEY_CURRENT_USER, (m_path + "Nowhere").c_str()), 0);
    DWORD number = 9;
    EXPECT_EQ(reader.QueryDword("x", &number), 0) << "a closed reader reads nothing";
    EXPECT_EQ(GetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), "Nowhere", "x", &number), 0);
    EXPECT_EQ(number, 9u);
    char text[8] = "keep";
    // Here the key exists and only the value is missing.
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, m_path.c_str(), "Parameters", "absent", text, sizeof text), 0);
    EXPECT_STREQ(text, "keep");
}

TEST_F(RegistryTest, SettersCreateTheKeyAndGettersReadBack)
{
    // SetUp makes only Parameters, so the first setter has to create Files itself.
    EXPECT_EQ(SetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), "Files", "Started", 1234), 1);
    EXPECT_EQ(SetRegistryString(HKEY_CURRENT_USER, m_path.c_str(), "Files", "Name", "log.txt"), 1);
    DWORD number = 0;
    EXPECT_EQ(GetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), "Files", "Started", &number), 1);
    EXPECT_EQ(number, 1234u);
    char text[16];
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, m_path.c_str(), "Files", "Name", text, sizeof text), 1);
    EXPECT_STREQ(text, "log.txt");
    // The value exists but holds text, so the type decides.
    EXPECT_EQ(GetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), "Files", "Name", &number), 0);
}

TEST_F(RegistryTest, JoinedPathsBeyond259CharactersAreRefused)
{
    // As m_path already ends in a backslash, the joined length is the plain sum: 259 characters,
    // or 260 bytes with the NUL. The prefix is long enough to keep the name itself under the
    // registry's limit of 255, so only the joined length is tested.
    std::string fits(259 - m_path.size(), 'k');
    std::string tooLong(260 - m_path.size(), 'k');
    EXPECT_EQ(SetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), fits.c_str(), "v", 1), 1);
    EXPECT_EQ(SetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), tooLong.c_str(), "v", 1), 0);
    DWORD number = 0;
    // The getter must refuse the same path by itself.
    EXPECT_EQ(GetRegistryDword(HKEY_CURRENT_USER, m_path.c_str(), tooLong.c_str(), "v", &number), 0);
}

TEST(ReplaceString, FreesTheOldText)
{
    // The texts come from new[] because ReplaceString frees what the slot held. The last call
    // stores null, which leaves the test nothing to delete.
    char* slot = new char[2]{'a', 0};
    ReplaceString(&slot, new char[2]{'b', 0});
    EXPECT_STREQ(slot, "b");
    ReplaceString(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
}
