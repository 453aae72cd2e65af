// Finding Hubrin.exe the way the administration program finds the server's
// folder: the default value of its "App Paths" key, as stored.
#include "ServerProgram.h"
#include "BCRegReader.h"
#include "ServiceNames.h"
#include <windows.h>

namespace {

std::string WithoutClosingSlash(std::string folder)
{
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

std::string GetHostDirectory()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return ".";
    std::string folder(path, length);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

BCServerProgram FindServerProgram(const std::string& hostDirectory)
{
    char folder[260] = "";
    BCRegReader key;
    if (key.Open(HKEY_LOCAL_MACHINE, BC_SERVER_APP_PATHS_KEY))
        key.QueryString("", folder, sizeof folder);
    BCServerProgram program;
    program.directory = WithoutClosingSlash(folder[0] ? folder : hostDirectory);
    program.path = program.directory + "\\" + BC_SERVER_PROGRAM;
    return program;
}
