// What the gateway tests share: a web root of small files in a temporary
// folder, curl run from Linux with its output sent back over loopback, and
// the parts of an HTTP response.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

class WebRoot {
public:
    WebRoot();
    ~WebRoot();
    // The root in the gateway's form, with "/" separators and no end "/".
    const std::string& Path() const { return m_path; }
    void Write(const std::string& name, const std::string& bytes) const;
    bool Exists(const std::string& name) const;
    void MakeFolder(const std::string& name) const;

private:
    std::string m_path;
    mutable std::vector<std::string> m_files;
    mutable std::vector<std::string> m_folders;
};

struct CurlResult {
    int exitCode = -1;
    std::string output;
};

// Runs /usr/bin/curl with the arguments (no double quotes in them); serve
// runs one step of the threads under test while curl works.
CurlResult RunCurl(const std::vector<std::string>& args, const std::function<void()>& serve);

struct HttpResponse {
    std::string statusLine;
    std::vector<std::string> headers;
    std::string body;
    // The value of a header, "" when absent.
    std::string Header(const std::string& name) const;
};
HttpResponse ParseResponse(const std::string& text);
