// The log tail: what the list box shows for small, long and wide files,
// empty and missing ones, and the file the server names in "Last Login File".
#include "AdminTestKit.h"
#include "ServerLogViewer.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

// Writes a log file with known bytes, has the viewer fill a real list box from it, and reads the
// rows back through window messages. SetUp makes the list box and the path for each test, and
// TearDown removes both. The file itself exists only once a test calls Write, so a test can also
// look at a missing one.
class LogTail : public testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        m_path = std::string(dir) + "kestrim_tail_test.log";
        m_list = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_list);
        DeleteFileA(m_path.c_str());
    }
    void Write(const std::string& text)
    {
        // Binary mode keeps the bytes as given; text mode would write "\n" as two bytes and upset
        // the line widths counted below.
        FILE* f = fopen(m_path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> rows;
        int n = int(SendMessageA(m_list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT takes no buffer size, so the array must exceed the longest row, here 299
            // characters.
            char row[1024] = "";
            SendMessageA(m_list, LB_GETTEXT, WPARAM(i), LPARAM(row));
            rows.push_back(row);
        }
        return rows;
    }
    std::string m_path;
    HWND m_list = nullptr;
};

} // namespace

TEST_F(LogTail, ShowsTheLastLinesInFileOrder)
{
    struct Case {
        int lines, width; // width: bytes of each line with its line end
        size_t shown;
    };
    // Three short lines all appear, and 1000 are cut to the 100 asked for. Of 100 lines with 300
    // bytes only 50 appear, 15,000 bytes, so the amount read is limited by size as well.
    for (Case c : {Case{3, 10, 3}, Case{1000, 10, 100}, Case{100, 300, 50}}) {
        std::string text;
        for (int i = 0; i < c.lines; ++i) {
            std::string line = "L" + std::to_string(i) + " ";
            // One byte is left for the line end, which makes each line exactly c.width bytes.
            line.resize(size_t(c.width - 1), 'x');
            text += line + "\n";
        }
        Write(text);
        // The cases share one list box, so rows of the case before must not be counted.
        SendMessageA(m_list, LB_RESETCONTENT, 0, 0);
        ReadFileTail(m_path.c_str(), 100, m_list);
        std::vector<std::string> rows = Shown();
        ASSERT_EQ(rows.size(), c.shown) << c.lines;
        EXPECT_EQ(rows.back().substr(0, rows.back().find(' ')), "L" + std::to_string(c.lines - 1));
        // With 1000 lines and 100 shown the first row is L900 and the last L999.
        EXPECT_EQ(rows.front().substr(0, rows.front().find(' ')), "L" + std::to_string(c.lines - int(c.shown)));
        EXPECT_EQ(SendMessageA(m_list, LB_GETCURSEL, 0, 0), LB_ERR); // scrolled, nothing left selected
    }
}

TEST_F(LogTail, CarriageReturnsBecomeBlanksAndEmptyLinesGo)
{
    // The text is split at "\n" alone: "one\r" becomes "one ", a lone "\r" becomes a row of one
    // blank, and only the truly empty line between two and three is dropped. The last line counts
    // without a line end.
    Write("one\r\n\r\ntwo\n\nthree");
    ReadFileTail(m_path.c_str(), 100, m_list);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"one ", " ", "two", "three"}));
}

TEST_F(LogTail, EmptyAndMissingFiles)
{
    Write("");
    ReadFileTail(m_path.c_str(), 100, m_list);
    EXPECT_TRUE(Shown().empty());
    DeleteFileA(m_path.c_str());
    ReadFileTail(m_path.c_str(), 100, m_list);
    // The failure is reported as a row in the list itself.
    EXPECT_EQ(Shown(), std::vector<std::string>{"Cannot get log file size"});
}

TEST_F(LogTail, ServerHistoryFollowsLastLoginFile)
{
    ScopedServiceKey key;
    ShowServerHistory(m_list);
    // Without the value in the key there is no file to read, and no error row appears either.
    EXPECT_TRUE(Shown().empty());
    Write("a\nb\n");
    key.Text("Last Login File", m_path.c_str());
    ShowServerHistory(m_list);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b"}));
}
