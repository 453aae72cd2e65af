// Helpers for server tests.
#include "ServerTestKit.h"
#include "ServerLog.h"
#include <fstream>
#include <sstream>

// Gives tests a folder of their own and reads back what was written there. The process number in
// the path keeps parallel test programs apart. The destructor and LogTexts both walk the list that
// Files returns, and LogTexts cuts down the lines that ReadLines splits out of ReadWhole's text.
TempFolder::TempFolder(const char* tag)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    m_path = std::string(dir) + "kivlog_" + tag + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    // The server's log may hold a file of the folder open between lines.
    CloseLogFile();
    // RemoveDirectoryA takes only an empty directory, so the files must go first.
    for (const std::string& f : Files())
        DeleteFileA((m_path + "\\" + f).c_str());
    RemoveDirectoryA(m_path.c_str());
}

std::vector<std::string> TempFolder::Files() const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((m_path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

std::string ReadWhole(const std::string& file)
{
    // Binary mode leaves carriage returns in the text; ReadLines drops them itself.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ReadLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::string whole = ReadWhole(file), line;
    for (char c : whole) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // A last line without a line feed counts too: "a\nb" and "a\nb\n" both give two lines.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void ReloadGlobalSettings() { ReloadServerSettings(); }

std::vector<std::string> LogTexts(const TempFolder& folder)
{
    std::vector<std::string> texts;
    for (const std::string& f : folder.Files())
        for (std::string line : ReadLines(folder.Path() + "\\" + f)) {
            // The marker is 8 characters long, blanks included, so the text starts at at + 8. A
            // line without it is kept whole.
            size_t at = line.find(" Server ");
            if (at != std::string::npos)
                line = line.substr(at + 8);
            if (!line.empty() && line.back() == ' ')
                line.pop_back();
            texts.push_back(line);
        }
    return texts;
}
