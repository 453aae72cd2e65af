// Temporary web roots, curl through bash with its output on a socket, and
// response parsing.
#include "HttpTestSupport.h"
#include "SocketTestSupport.h"
#include <cstdio>
#include <strings.h>

// Gives the web tests a throwaway folder, a real curl process and a splitter for HTTP answers. A
// WebRoot notes what it writes and its destructor removes just that. RunCurl opens a listener,
// starts bash with the listener's port in its command line, and collects curl's output and exit
// code from that connection while the caller's serve step runs. When curl was told to include the
// head, ParseResponse can split that output into status line, headers and body.
WebRoot::WebRoot()
{
    static int serial = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id separates test processes running together, and the serial separates roots
    // within one process.
    std::string path =
        std::string(temp) + "kiv_web_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
    CreateDirectoryA(path.c_str(), nullptr);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    m_path = path;
}

WebRoot::~WebRoot()
{
    // RemoveDirectoryA removes only empty folders, so files go first and folders in reverse: with
    // "a" and then "a/b" made, "a/b" goes before "a". A file that did not come from Write must be
    // deleted by the test, or the root stays behind.
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        DeleteFileA((m_path + "/" + *it).c_str());
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
        RemoveDirectoryA((m_path + "/" + *it).c_str());
    RemoveDirectoryA(m_path.c_str());
}

void WebRoot::Write(const std::string& name, const std::string& bytes) const
{
    FILE* f = fopen((m_path + "/" + name).c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    m_files.push_back(name);
}

bool WebRoot::Exists(const std::string& name) const
{
    return GetFileAttributesA((m_path + "/" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WebRoot::MakeFolder(const std::string& name) const
{
    CreateDirectoryA((m_path + "/" + name).c_str(), nullptr);
    m_folders.push_back(name);
}

CurlResult RunCurl(const std::vector<std::string>& args, const std::function<void()>& serve)
{
    CurlResult result;
    RawListener back;
    // Wine starts Linux programs without a process handle to wait on, so
    // bash sends curl's output and exit code back over a socket. start.exe
    // makes the Linux process: a fork from this many-threaded process can
    // hang before the program runs.
    std::string command = "start.exe /unix /bin/bash -c \"exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(back.Port())
                          + "; /usr/bin/curl -q -s -S --noproxy 127.0.0.1 \\\"$@\\\" >&3 2>&1;"
                            " echo \\\"exit=$?\\\" >&3\" bash";
    // The word "bash" before these becomes $0, so the arguments start at $1 and "$@" hands each to
    // curl whole, spaces included.
    for (const std::string& arg : args)
        command += " \"" + arg + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // On a loaded machine Wine now and then fails to start the program;
    // a second try finds it able to.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)
                  != FALSE;
        if (!started)
            error = GetLastError();
    }
    if (!started) {
        result.output = "cannot start bash (error " + std::to_string(error) + ")";
        return result;
    }
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);

    RawSocket output = back.Accept();
    result.output = ReceiveWhile(output, serve);
    // The page itself may contain "exit=", so the last one counts: "exit=7 exit=0" gives code 0
    // and leaves "exit=7 " as output. With none found, exitCode stays -1.
    size_t at = result.output.rfind("exit=");
    if (at != std::string::npos) {
        result.exitCode = atoi(result.output.c_str() + at + 5);
        result.output.resize(at);
    }
    return result;
}

std::string HttpResponse::Header(const std::string& name) const
{
    for (const std::string& h : headers) {
        size_t colon = h.find(':');
        if (colon != std::string::npos && strcasecmp(h.substr(0, colon).c_str(), name.c_str()) == 0) {
            size_t v = colon + 1;
            while (v < h.size() && h[v] == ' ')
                ++v;
            return h.substr(v);
        }
    }
    return "";
}

HttpResponse ParseResponse(const std::string& text)
{
    HttpResponse r;
    // The first blank line ends the head; later ones belong to the body. Without one, the whole
    // text is head and the body stays empty.
    size_t end = text.find("\r\n\r\n");
    std::string head = end == std::string::npos ? text : text.substr(0, end);
    if (end != std::string::npos)
        r.body = text.substr(end + 4);
    size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
        size_t lineEnd = head.find("\r\n", pos);
        std::string line = head.substr(pos, lineEnd == std::string::npos ? std::string::npos : lineEnd - pos);
        if (first)
            r.statusLine = line;
        else
            r.headers.push_back(line);
        first = false;
        if (lineEnd == std::string::npos)
            break;
        pos = lineEnd + 2;
    }
    return r;
}
