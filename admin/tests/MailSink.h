// What the test mail server (scripts/mail-sink.py) received: one file per
// message in a folder, its envelope first.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

inline std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD n = 0;
    while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n)
        bytes.append(chunk, n);
    CloseHandle(file);
    return bytes;
}

// The messages the test mail server wrote that were sent to the recipient.
inline std::vector<std::string> MailsTo(const std::string& folder, const std::string& recipient)
{
    std::vector<std::string> mails;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*.eml").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return mails;
    do {
        std::string mail = ReadWholeFile(folder + "\\" + data.cFileName);
        if (mail.find("X-Envelope-To: " + recipient + "\r\n") != std::string::npos)
            mails.push_back(mail);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return mails;
}
