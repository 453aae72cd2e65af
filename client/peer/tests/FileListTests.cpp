// File entries and lists against a real directory tree, their serialised
// form, the Internet shortcut reader, and the receiver's path check.
#include "BCFileList.h"
#include "BCTransferPath.h"
#include "PeerTestSupport.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Checks how files are gathered, described and sent, and where a receiver may put them. BCFileList
// walks a real tree built under a scratch directory, and its entries split a path into base,
// sub-directory and name, which GetFullPath joins again. The list is then written to a memory
// stream, compared byte by byte and read back. The last two tests cover the shortcut reader and
// MakeSafeTargetPath, which turns a received sub-directory and name into a path below the target
// or refuses them.
std::string TempRoot(const char* name) { return ScratchDir(name); }

} // namespace

TEST(FileList, ChosenDirectoryBringsItsTreeDepthFirst)
{
    std::string root = TempRoot("kiv_peer_list");
    std::string pick = root + "\\pick";
    CreateDirectoryA(pick.c_str(), nullptr);
    WriteFileBytes(pick + "\\a.txt", "abc");
    CreateDirectoryA((pick + "\\deep").c_str(), nullptr);
    WriteFileBytes(pick + "\\deep\\inner.bin", std::string(5000, 'x'));
    CreateDirectoryA((pick + "\\empty").c_str(), nullptr);
    WriteFileBytes(pick + "\\zero", "");

    BCFileList list;
    // The result tells success, not how many entries were added: it is 1 here although six are.
    ASSERT_EQ(list.AddPath(pick.c_str()), 1);
    // pick, a.txt, deep, inner.bin, empty and zero. The bytes are 3 + 5000 + 0 = 5003, and pick
    // itself is one of the three directories.
    ASSERT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list.GetTotalBytes(), 5003u);
    EXPECT_EQ(list.GetDirectoryCount(), 3u);
    const BCFileEntry* top = list.GetAt(0);
    EXPECT_STREQ(top->GetName(), "pick");
    // The base is the parent of the chosen directory, and the entries below share it; only the
    // sub-directory grows with depth.
    EXPECT_EQ(std::string(top->GetDirectory()), root + "\\");
    EXPECT_STREQ(top->GetSubDirectory(), "");
    EXPECT_TRUE(top->IsDirectory());
    // Each child names "pick" (or below) as its sub-directory; a directory's
    // own children come right after it.
    for (int i = 1; i < list.GetCount(); ++i) {
        const BCFileEntry* e = list.GetAt(i);
        EXPECT_EQ(std::string(e->GetDirectory()), root + "\\");
        // The order of siblings is left open. inner.bin is the only child of deep, so the entry
        // just before it must be deep itself.
        if (!strcmp(e->GetName(), "inner.bin")) {
            EXPECT_STREQ(e->GetSubDirectory(), "pick\\deep");
            EXPECT_STREQ(list.GetAt(i - 1)->GetName(), "deep");
            EXPECT_EQ(e->m_size, 5000u);
        } else {
            EXPECT_STREQ(e->GetSubDirectory(), "pick");
        }
    }
    char full[MAX_PATH];
    ASSERT_TRUE(list.GetAt(0)->GetFullPath(full, sizeof(full)));
    EXPECT_EQ(std::string(full), pick);

    // A path that cannot be read adds nothing.
    EXPECT_EQ(list.AddPath((root + "\\missing").c_str()), 0);
    // The failed call must leave the earlier entries in place.
    EXPECT_EQ(list.GetCount(), 6);

    // A single file: the base is its directory, no sub-directory.
    BCFileList single;
    ASSERT_EQ(single.AddPath((pick + "\\a.txt").c_str()), 1);
    EXPECT_EQ(single.GetCount(), 1);
    EXPECT_EQ(std::string(single.GetAt(0)->GetDirectory()), pick + "\\");
    EXPECT_EQ(single.GetTotalBytes(), 3u);
    RemoveTree(root);
}

TEST(FileList, StatusSplitKeepAndPathLimits)
{
    BCFileEntry entry;
    // Set by hand so that the keeping mode can be seen to leave them alone. The path is not
    // expected to exist, so the same call with 0, which needs the file's status, fails.
    entry.m_size = 77;
    entry.m_directoryFlag = 0;
    entry.m_modified = 1234;
    ASSERT_EQ(entry.ReadStatus("C:\\nowhere\\sub\\", 1), 1); // keep: only the pieces change
    EXPECT_STREQ(entry.GetName(), "sub");
    EXPECT_STREQ(entry.GetDirectory(), "C:\\nowhere\\");
    EXPECT_EQ(entry.m_size, 77u);
    EXPECT_EQ(entry.m_modified, 1234);
    EXPECT_EQ(entry.ReadStatus("C:\\nowhere\\sub\\", 0), 0);

    // name + base + sub-directory of 256 or more refuse a 260-byte buffer.
    struct {
        size_t base, sub, name;
        bool fits;
    } cases[] = {{100, 100, 55, true}, {100, 100, 56, false}, {200, 0, 55, true}, {200, 0, 56, false}};
    for (auto& c : cases) {
        BCFileEntry e;
        // The backslash counts towards the base, so its length is exactly c.base. 100 + 100 + 55 =
        // 255 fits and one more character does not.
        e.SetDirectory((std::string(c.base - 1, 'b') + "\\").c_str());
        e.SetSubDirectory(std::string(c.sub, 's').c_str());
        e.SetName(std::string(c.name, 'n').c_str());
        char buffer[260];
        EXPECT_EQ(e.GetFullPath(buffer, sizeof(buffer)) != nullptr, c.fits) << c.base << "+" << c.sub << "+" << c.name;
    }
    BCFileEntry e;
    e.SetDirectory("C:\\base\\");
    e.SetSubDirectory("one\\two");
    e.SetName("f.txt");
    char buffer[260];
    EXPECT_STREQ(e.GetFullPath(buffer, sizeof(buffer)), "C:\\base\\one\\two\\f.txt");
    EXPECT_STREQ(e.GetTargetDirectory(buffer, sizeof(buffer)), "C:\\base\\one\\two\\");
    // An empty sub-directory must not leave a double backslash in the path.
    e.SetSubDirectory("");
    EXPECT_STREQ(e.GetFullPath(buffer, sizeof(buffer)), "C:\\base\\f.txt");
    EXPECT_STREQ(e.GetTargetDirectory(buffer, sizeof(buffer)), "C:\\base\\");
    // The eight characters and their terminator would fit in 12 bytes, yet the call refuses: a
    // caller needs more room than the bare text.
    EXPECT_EQ(e.GetTargetDirectory(buffer, 12), nullptr);
}

TEST(FileList, SerialisedFormAndCopies)
{
    BCFileList list;
    // Entry 0 is a directory and entry 1 a file inside it, so both values of the flag and an empty
    // sub-directory are covered.
    for (int i = 0; i < 2; ++i) {
        BCFileEntry* e = new BCFileEntry();
        e->SetName(i ? "b.txt" : "dir");
        e->SetDirectory("C:\\x\\");
        e->SetSubDirectory(i ? "dir" : "");
        e->m_directoryFlag = i ? 0 : 1;
        e->m_size = i ? 10 : 0;
        e->m_modified = 1000 + i;
        list.AppendEntry(e);
    }
    ZCMemoryStream stream;
    list.Serialize(stream, ZC_MODE_WRIT);
    // Serialised without totals kept by AppendEntry: count, entries, 0, 0.
    Bytes expected;
    // After the count, each entry is written as modified time, name, base, sub-directory,
    // directory flag and size. The two closing zeros are the totals; the 10 bytes of b.txt are not
    // in them.
    expected.u32(2)
        .u32(1000)
        .str("dir")
        .str("C:\\x\\")
        .str("")
        .u32(1)
        .u32(0)
        .u32(1001)
        .str("b.txt")
        .str("C:\\x\\")
        .str("dir")
        .u32(0)
        .u32(10)
        .u32(0)
        .u32(0);
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition()), expected.get());

    // Writing left the position at the end, so it must go back before reading.
    stream.Seek(0);
    BCFileList read;
    read.Serialize(stream, ZC_MODE_READ);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_STREQ(read.GetAt(1)->GetSubDirectory(), "dir");
    EXPECT_EQ(read.GetAt(1)->m_size, 10u);
    EXPECT_EQ(read.GetAt(0)->m_directoryFlag, 1);

    std::unique_ptr<BCFileList> copy(read.Clone());
    ASSERT_EQ(copy->GetCount(), 2);
    // A clone has entries of its own, not pointers shared with the source.
    EXPECT_NE(copy->GetAt(1), read.GetAt(1));
    EXPECT_STREQ(copy->GetAt(1)->GetName(), "b.txt");

    // A record cut short throws and appends nothing.
    ZCMemoryStream cut;
    // Six bytes off the end take the last total and half of the one before it. Both entries are
    // still whole, yet the list must stay empty, so nothing may be appended until the record has
    // been read to its end.
    cut.WriteBlock(stream.GetBuffer(), stream.GetPosition() - 6);
    cut.Seek(0);
    BCFileList partial;
    EXPECT_THROW(partial.Serialize(cut, ZC_MODE_READ), ZCException);
    EXPECT_EQ(partial.GetCount(), 0);
}

TEST(FileList, InternetShortcuts)
{
    std::string root = TempRoot("kiv_peer_url");
    struct {
        const char* file;
        const char* content;
        int length;
        // 1 says that the file was accepted as a shortcut, not that an address was found: in c.url
        // another key stands between the section line and URL, so the result is 1 and the buffer
        // keeps its text. Case does not matter in the extension or the key, and BASEURL in another
        // section is passed over.
        int result;
        const char* url;
    } cases[] = {
        {"a.url", "[InternetShortcut]\r\nURL=http://intranet/start\r\n", 64, 1, "http://intranet/start"},
        {"b.URL", "[DEFAULT]\nBASEURL=x\n[InternetShortcut]\nurl=ftp://h/f\n", 64, 1, "ftp://h/f"},
        {"c.url", "[InternetShortcut]\nIconIndex=0\nURL=http://x\n", 64, 1, "unchanged"},
        {"d.url", "[InternetShortcut]\nURL=http://long/address\n", 8, 1, "http://"},
        {"e.txt", "[InternetShortcut]\nURL=http://x\n", 64, 0, "unchanged"},
    };
    for (auto& c : cases) {
        WriteFileBytes(root + "\\" + c.file, c.content);
        char buffer[64] = "unchanged";
        EXPECT_EQ(ReadUrlShortcut((root + "\\" + c.file).c_str(), buffer, c.length), c.result) << c.file;
        EXPECT_STREQ(buffer, c.url) << c.file;
    }
    char buffer[64] = "";
    EXPECT_EQ(ReadUrlShortcut((root + "\\missing.url").c_str(), buffer, sizeof(buffer)), 0);
    RemoveTree(root);
}

TEST(TransferPath, OnlyPathsBelowTheTarget)
{
    std::string longName(300, 'n');
    // Both kinds of slash separate directories. Device names are refused in either part, with or
    // without an extension, but are matched whole: nul.txt is refused while console.txt passes.
    struct {
        const char* sub;
        std::string name;
        bool safe;
        // Null for a refused path, in which case the output string must keep its earlier text.
        const char* expected;
    } cases[] = {
        {"", "a.txt", true, "C:\\in\\a.txt"},
        {"dir\\deeper", "a.txt", true, "C:\\in\\dir\\deeper\\a.txt"},
        {"dir/deeper", "a.txt", true, "C:\\in\\dir\\deeper\\a.txt"},
        {"", "..\\evil.txt", false, nullptr},
        {"..", "evil.txt", false, nullptr},
        {"dir\\..\\..", "evil.txt", false, nullptr},
        {"", "C:\\evil.txt", false, nullptr},
        {"C:", "evil.txt", false, nullptr},
        {"\\\\host\\share", "evil.txt", false, nullptr},
        {"", "\\evil.txt", false, nullptr},
        {"", "CON", false, nullptr},
        {"", "nul.txt", false, nullptr},
        {"com1", "x", false, nullptr},
        {"", "LPT9.log", false, nullptr},
        {"", "trailing.", false, nullptr},
        {"", "trailing ", false, nullptr},
        {"", "a*b", false, nullptr},
        {"", "a\x01", false, nullptr},
        {"", "", false, nullptr},
        {"dir\\\\x", "a", false, nullptr},
        {"", longName, false, nullptr},
        {"", "console.txt", true, "C:\\in\\console.txt"},
    };
    for (auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(MakeSafeTargetPath("C:\\in", c.sub, c.name.c_str(), out), c.safe) << c.sub << " | " << c.name;
        EXPECT_EQ(out, c.expected ? c.expected : "untouched") << c.name;
    }
    std::string out;
    // A target that already ends in a backslash does not get a second one.
    EXPECT_TRUE(MakeSafeTargetPath("C:\\in\\", "", "a", out));
    EXPECT_EQ(out, "C:\\in\\a");
}
