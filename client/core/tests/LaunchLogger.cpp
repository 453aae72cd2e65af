// A program that the external-application tests start: it appends its
// command line, its working folder and the contents of the file it was
// handed (if any) to the log named by KIV_LAUNCH_LOG, then exits.
#include <windows.h>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    char log[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("KIV_LAUNCH_LOG", log, sizeof log))
        return 1;
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string contents;
    if (argc > 1) {
        FILE* in = fopen(argv[argc - 1], "rb");
        if (in) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
                contents.append(buffer, n);
            fclose(in);
        }
    }
    // One record a start, written at once so that the test sees it whole.
    std::string record =
        std::string("command=") + GetCommandLineA() + "\nfolder=" + folder + "\ncontents=" + contents + "\nend\n";
    HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
