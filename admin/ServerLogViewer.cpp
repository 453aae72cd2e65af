// Reading a log's tail: a window of 150 bytes for each wanted line at the
// file's end, walked backwards; the first line may be the tail of one that
// began before the window.
#include "ServerLogViewer.h"
#include "AdminPaths.h"
#include "BCRegReader.h"
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <memory>

// Reads the end of a log file and puts its lines into a list box, oldest on top. ShowServerHistory
// finds the path in the registry, ReadFileTail fills the box, and ReadTailLines does the reading.
// The backward walk cuts the buffer into strings in place: a newline becomes a NUL and a carriage
// return a space, so "a\r\nb\r\n" gives "a " and "b ". A failure comes back as a single line of
// text, which is shown like a log line.
std::vector<std::string> ReadTailLines(const char* path, int lineCount)
{
    std::vector<std::string> lines; // newest first while walking
    struct _stat64 info;
    if (_stat64(path, &info) != 0)
        return {"Cannot get log file size"};
    long long window = 150LL * lineCount;
    if (info.st_size < window)
        window = info.st_size;
    FILE* file = fopen(path, "rb");
    std::unique_ptr<char[]> text(file ? new char[size_t(window) + 1] : nullptr);
    if (!file)
        return {"Cannot open log file"};
    if (info.st_size >= window)
        _fseeki64(file, info.st_size - window, SEEK_SET);
    size_t got = fread(text.get(), 1, size_t(window), file);
    fclose(file);
    text[got] = '\0';

    char* start = text.get();
    for (char* p = start + got; p > start && int(lines.size()) < lineCount;) {
        --p;
        if (*p == '\n')
            *p = '\0';
        else if (*p == '\r')
            *p = ' ';
        // The character before p is still unchanged here, as the walk has not reached it, so it
        // tells whether p begins a line.
        if (p > start && (p[-1] == '\n' || p[-1] == '\r') && *p)
            lines.push_back(p);
    }
    // No newline precedes the buffer's first byte, so the loop cannot collect this line.
    if (int(lines.size()) < lineCount && *start)
        lines.push_back(start);
    return {lines.rbegin(), lines.rend()};
}

void ReadFileTail(const char* path, int lineCount, HWND listBox)
{
    std::vector<std::string> lines = ReadTailLines(path, lineCount);
    // Each line goes in at index 0, so the newest must be inserted first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        SendMessageA(listBox, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(it->c_str()));
    int last = int(lines.size()) < lineCount - 1 ? int(lines.size()) : lineCount - 1;
    SendMessageA(listBox, LB_SETCURSEL, WPARAM(last), 0);
    // Selecting a line scrolled it into view; this removes the highlight.
    SendMessageA(listBox, LB_SETCURSEL, WPARAM(-1), 0);
}

void ShowServerHistory(HWND listBox)
{
    char path[261];
    if (GetRegistryString(HKEY_LOCAL_MACHINE, GetServiceKeyPath(), "Parameters", "Last Login File", path, 260))
        ReadFileTail(path, 100, listBox);
}
