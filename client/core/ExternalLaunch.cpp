// Starting external applications: placeholder expansion, splitting a command
// line, temporary files and the shell starts. Only definitions of the
// owner's own list are started, never one made from a peer's request.
#include "BCContact.h"
#include "BCExternalApp.h"
#include "TextHelpers.h"
#include <shellapi.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Starts outside programs for the owner, filling a contact's data and an address into command
// lines or temporary files. A launch runs from Launch or RunExternalWithFile through Expand, whose
// text values first pass CleanPlaceholderValue or CleanAddressValue, and ends in Shell, the one
// place that calls ShellExecuteA. Where a program reads its input from a file, WriteNewTempFile
// creates that file before the start. Both entries look in g_externalApps first, so a definition
// has to be in that list before they run it; StartCommandLine works from its caller's text without
// the list.
BCExternalAppList g_externalApps;

namespace {

constexpr size_t PLACEHOLDER_LIMIT = 255;

const char* const kShellRuns[] = {"exe", "com", "bat", "cmd", "pif", "scr", "vbs", "vbe", "js",  "jse",
                                  "wsf", "wsh", "hta", "lnk", "url", "msi", "reg", "cpl", "inf", "ps1"};

// The cast keeps bytes from 0x80 up from reaching isalnum as negative numbers, which would be
// undefined behaviour.
bool IsHostChar(char c) { return isalnum(uint8_t(c)) || c == '.' || c == '-'; }

// Compares pointers, not contents, so a copy of a listed definition does not count as listed.
bool IsListed(const BCExternalApp* app)
{
    for (int i = 0; i < g_externalApps.GetCount(); ++i)
        if (g_externalApps.At(i) == app)
            return true;
    return false;
}

bool IsListedExtension(const char* extension)
{
    return g_externalApps.FindForFile(EXTERNAL_EXTENSION, nullptr, nullptr, extension)
           || g_externalApps.FindForFile(EXTERNAL_SERVER_EXTENSION, nullptr, nullptr, extension);
}

// The result points into the user's own fields and may be null; CleanPlaceholderValue turns null
// into empty text.
const char* UserText(const BCContact* user, char which)
{
    if (!user)
        return nullptr;
    switch (which) {
    case 'e':
        return user->m_email;
    case 'f':
        return user->m_firstName;
    case 'l':
        return user->m_lastName;
    case 'h':
        return user->m_nick;
    default:
        return nullptr;
    }
}

// Expands into a growing text; %u only in command lines, %1 to %9 only
// with parameters.
std::string Expand(const BCContact* user, const char* address, const BCPtrArray* parameters, const char* text,
                   bool commandLine)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // A % at the very end is copied as it stands. This test also keeps the terminator out of
        // which, because strchr below would find it in the letter list.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        char which = p[1];
        std::string value;
        bool known = true;
        if (strchr("eflh", which)) {
            value = CleanPlaceholderValue(UserText(user, which));
        } else if (which == 'i') {
            value = CleanAddressValue(address);
            // Quotes are added only where the text has none just before the placeholder: -h %i
            // gives -h "host:80", while "%i" keeps its own pair. A rejected address still gives an
            // empty pair, so the arguments after it keep their places.
            bool quoted = !out.empty() && out.back() == '"';
            if (commandLine && !quoted)
                value = "\"" + value + "\"";
        } else if (which == 'u' && commandLine) {
            value = user && user->m_uin ? std::to_string(user->m_uin) : std::string();
        } else if (which >= '1' && which <= '9' && parameters && which - '1' < parameters->GetCount()) {
            // %1 is index 0. A number beyond the parameter count fails the test above and stays in
            // the text as written.
            auto* parameter = static_cast<const BCExternalParam*>(parameters->GetAt(which - '1'));
            value = CleanPlaceholderValue(parameter->m_value);
        } else {
            known = false;
        }
        if (!known) {
            // Only the % is copied and the loop goes on with the next character, so %%f gives a %
            // followed by the first name.
            out += *p;
            continue;
        }
        // The value is appended and not scanned again, so a nickname that contains %i is not
        // expanded a second time.
        out += value;
        ++p;
    }
    return out;
}

// Takes either kind of slash: C:\Tools\a.exe gives C:\Tools, and a bare file name gives an empty
// folder.
std::string FolderOf(const char* path)
{
    std::string folder = path ? path : "";
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

int Shell(const char* verb, const char* file, const char* arguments, const char* folder)
{
    if (!file || !*file)
        return 0;
    // ShellExecuteA reports success by a value above 32; lower ones are error codes. The callers
    // get 1 or 0.
    INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, verb, file, arguments && *arguments ? arguments : nullptr, folder, SW_SHOWNORMAL));
    return result > 32;
}

// A new file in the temporary folder, never one that exists.
bool WriteNewTempFile(const char* extension, const std::string& contents, std::string& path)
{
    if (!IsSafeExtension(extension))
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[MAX_PATH];
        if (!MakeTempFileName(name, extension))
            return false;
        // CREATE_NEW makes the existence check and the creation one step. Only a name that is
        // already taken leads to another of the 16 tries; other errors would just repeat, so they
        // end the loop.
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        DWORD written = 0;
        bool ok =
            WriteFile(file, contents.data(), DWORD(contents.size()), &written, nullptr) && written == contents.size();
        CloseHandle(file);
        // A file written only in part is removed, and path is set only on success.
        if (!ok) {
            DeleteFileA(name);
            return false;
        }
        path = name;
        return true;
    }
    return false;
}

int OpenThroughAssociation(const BCContact* user, const char* format, const char* extension, const char* address,
                           const BCPtrArray* parameters)
{
    std::string path;
    if (!WriteNewTempFile(extension, ExpandFileFormat(user, address, parameters, format), path))
        return 0;
    if (Shell("open", path.c_str(), nullptr, nullptr))
        return 1;
    // After a good start the file has to stay, since the opened program may read it long after
    // this call returns. It is deleted here only when nothing was started.
    DeleteFileA(path.c_str());
    return 0;
}

// Starts the program that the extension's files open with.
void StartAssociatedProgram(const char* extension)
{
    std::string probe;
    // FindExecutableA needs a file that exists, so a two-byte probe is written and then removed
    // again before the program starts.
    if (!WriteNewTempFile(extension, "aa", probe))
        return;
    char program[MAX_PATH] = "";
    INT_PTR found = reinterpret_cast<INT_PTR>(FindExecutableA(probe.c_str(), nullptr, program));
    DeleteFileA(probe.c_str());
    if (found > 32 && *program)
        Shell(nullptr, program, nullptr, FolderOf(program).c_str());
}

} // namespace

// The extension comes without its dot. Letters and digits alone are allowed, so it can't bring a
// path separator or a second dot into the temporary name; the kShellRuns check ignores case, so
// EXE is refused like exe.
bool IsSafeExtension(const char* extension)
{
    size_t length = extension ? strlen(extension) : 0;
    if (length < 1 || length > 8)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!isalnum(uint8_t(extension[i])))
            return false;
    for (const char* banned : kShellRuns)
        if (!_stricmp(extension, banned))
            return false;
    return true;
}

// The limit counts the characters kept, not those read. Dropping quotes means a value can't end a
// quoted argument of the owner's text, and dropping control characters keeps it on one line.
std::string CleanPlaceholderValue(const char* value)
{
    std::string out;
    for (const char* p = value ? value : ""; *p && out.size() < PLACEHOLDER_LIMIT; ++p) {
        uint8_t c = uint8_t(*p);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`')
            continue;
        out += char(c);
    }
    return out;
}

// Takes host or host:port whole or returns empty text; nothing is cut or repaired.
std::string CleanAddressValue(const char* value)
{
    std::string text = value ? value : "";
    if (text.empty() || text.size() > PLACEHOLDER_LIMIT)
        return std::string();
    size_t colon = text.find(':');
    std::string host = text.substr(0, colon);
    if (host.empty())
        return std::string();
    for (char c : host)
        if (!IsHostChar(c))
            return std::string();
    // A leading - could be read as an option by the started program.
    if (host.front() == '-' || host.front() == '.')
        return std::string();
    if (colon != std::string::npos) {
        std::string port = text.substr(colon + 1);
        // Five digits at most keep atol from overflowing: 99999 gets this far and is refused by
        // the range test. A second colon would land in port and fail as a non-digit.
        if (port.empty() || port.size() > 5)
            return std::string();
        for (char c : port)
            if (!isdigit(uint8_t(c)))
                return std::string();
        if (atol(port.c_str()) > 65535)
            return std::string();
    }
    return text;
}

std::string ExpandCommandLine(const BCContact* user, const char* address, const char* text)
{
    return Expand(user, address, nullptr, text, true);
}

// size includes the terminator and longer text is cut to fit. The result passes through "%s"
// because it may still contain % signs.
char* ExpandCommandLine(const BCContact* user, const char* address, char* out, int size, const char* text)
{
    if (size <= 0)
        return out;
    std::string expanded = ExpandCommandLine(user, address, text);
    snprintf(out, size_t(size), "%s", expanded.c_str());
    return out;
}

std::string ExpandFileFormat(const BCContact* user, const char* address, const BCPtrArray* parameters, const char* text)
{
    return Expand(user, address, parameters, text, false);
}

void SplitCommandLine(const char* commandLine, std::string& program, std::string& arguments)
{
    std::string text = commandLine ? commandLine : "";
    size_t quotes = 0;
    while (quotes < text.size() && text[quotes] == '"')
        ++quotes;
    text.erase(0, quotes);
    // Removes as many quotes from the end as were found at the start. "C:\a b\x.exe" -f %i first
    // becomes C:\a b\x.exe -f %i, then loses everything from the %, leaving C:\a b\x.exe as
    // program and -f as arguments.
    for (size_t removed = 0; removed < quotes;) {
        size_t at = text.rfind('"');
        if (at == std::string::npos)
            break;
        text.erase(at, 1);
        ++removed;
    }
    size_t percent = text.find('%');
    if (percent != std::string::npos)
        text.resize(percent);
    size_t end = std::string::npos;
    // The space after the extension marks where the program ends, so paths with spaces need no
    // quotes. The markers are tried in this order, whatever their position; with no match the
    // whole text is the program.
    for (const char* marker : {".exe ", ".com ", ".COM ", ".EXE "}) {
        end = text.find(marker);
        if (end != std::string::npos)
            break;
    }
    if (end == std::string::npos) {
        program = text;
        arguments.clear();
        return;
    }
    program = text.substr(0, end + 4);
    arguments = text.substr(end + 4);
    size_t first = arguments.find_first_not_of(' ');
    arguments = first == std::string::npos ? std::string() : arguments.substr(first);
    while (!arguments.empty() && (arguments.back() == '\r' || arguments.back() == '\n'))
        arguments.pop_back();
}

// buffer must hold MAX_PATH characters and is left alone on failure.
int MakeTempFileName(char* buffer, const char* extension)
{
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder || !extension)
        return 0;
    char name[MAX_PATH];
    if (!GetTempFileNameA(folder, "kiv", 0, name))
        return 0;
    // The system made the placeholder file; the caller makes its own.
    DeleteFileA(name);
    size_t n = strlen(name);
    if (n < 3 || n - 3 + strlen(extension) >= MAX_PATH)
        return 0;
    // The system's name ends in tmp; those three characters give way to the extension, so
    // kiv1A2B.tmp becomes kiv1A2B.txt. No file holds the new name yet, which is why
    // WriteNewTempFile creates it with CREATE_NEW.
    name[n - 3] = '\0';
    snprintf(buffer, MAX_PATH, "%s%s", name, extension);
    return 1;
}

int StartCommandLine(const char* commandLine, const char* arguments)
{
    std::string program, split;
    SplitCommandLine(commandLine, program, split);
    // Arguments from the caller win, even empty ones. Otherwise the pointer goes into split, which
    // has to live until Shell returns.
    if (!arguments)
        arguments = split.empty() ? nullptr : split.c_str();
    return Shell("open", program.c_str(), arguments, "");
}

int BCExternalApp::Launch(const BCContact* user, const char* address, int clientFlag) const
{
    if (!IsListed(this))
        return 0;
    switch (m_type) {
    case EXTERNAL_COMMAND:
        // The temporary strings last until the end of the full expression, so their pointers hold
        // during the call.
        if (clientFlag)
            return Shell("open", m_path, ExpandCommandLine(user, address, m_commandLine).c_str(),
                         FolderOf(m_path).c_str());
        return Shell(nullptr, m_path, nullptr, FolderOf(m_path).c_str());
    case EXTERNAL_FILE: {
        if (!clientFlag)
            return Shell(nullptr, m_path, nullptr, FolderOf(m_path).c_str());
        std::string file;
        if (!WriteNewTempFile(m_extension, ExpandFileFormat(user, address, nullptr, m_commandLine), file))
            return 0;
        // The temporary folder's path may contain spaces, so the file name is quoted.
        return Shell(nullptr, m_path, ("\"" + file + "\"").c_str(), FolderOf(m_path).c_str());
    }
    case EXTERNAL_CLIENT_SERVER: {
        const char* path = clientFlag ? m_path : m_serverPath;
        const char* line = clientFlag ? m_commandLine : m_serverCommandLine;
        return Shell("open", path, ExpandCommandLine(user, address, line).c_str(), FolderOf(path).c_str());
    }
    case EXTERNAL_EXTENSION:
    case EXTERNAL_SERVER_EXTENSION:
        if (!IsSafeExtension(m_extension))
            return 0;
        // Without clientFlag the associated program is first started by itself, then the file is
        // opened as well.
        if (!clientFlag)
            StartAssociatedProgram(m_extension);
        return OpenThroughAssociation(user, m_commandLine, m_extension, address, nullptr);
    default:
        return 0;
    }
}

int BCExternalApp::LaunchForAddress(const BCContact* user, uint32_t address, int clientFlag) const
{
    char text[20];
    // The lowest byte comes first: 0x04030201 gives a text that begins with 1 and ends with 4.
    snprintf(text, sizeof text, "%d.%d.%d.%d", int(address & 0xFF), int(address >> 8 & 0xFF), int(address >> 16 & 0xFF),
             int(address >> 24));
    return Launch(user, text, clientFlag);
}

int RunExternalWithFile(const BCContact* user, const char* format, const char* extension, const char* address,
                        const BCPtrArray* parameters)
{
    // Both checks come before anything is written to disk.
    if (!IsSafeExtension(extension) || !IsListedExtension(extension))
        return 0;
    return OpenThroughAssociation(user, format, extension, address, parameters);
}
