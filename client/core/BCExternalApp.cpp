// External-application definitions: copying, the registry form, matching,
// icons and the servers text that the server distributes.
#include "BCExternalApp.h"
#include "Environment.h"
#include "Registry.h"
#include "TextHelpers.h"
#include <shellapi.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Size of the buffers that registry texts are read into; IconOfExtension uses twice this for icon
// and command paths.
constexpr int REG_TEXT = 260;

// These are the "Type" values in the registry. BCExternalApp::Load compares against the same
// spellings, so a change here needs the same change there. An empty definition has no entry, and
// Save refuses it for that reason.
const struct {
    int32_t type;
    const char* name;
} kTypeNames[] = {{EXTERNAL_EXTENSION, "Extension"},
                  {EXTERNAL_COMMAND, "Command"},
                  {EXTERNAL_FILE, "File"},
                  {EXTERNAL_CLIENT_SERVER, "ClientServer"},
                  {EXTERNAL_SERVER_EXTENSION, "ServerExtension"}};

const char* TypeName(int32_t type)
{
    for (const auto& t : kTypeNames)
        if (t.type == type)
            return t.name;
    return nullptr;
}

// A required text value; false when missing.
bool ReadText(HKEY key, const char* name, char** target)
{
    char value[REG_TEXT];
    // When the value is missing the target keeps what it held, which after Clear is null.
    if (!ReadRegStringValue(key, name, value, sizeof value))
        return false;
    ReplaceString(target, DupString(value));
    return true;
}

void ReadOptional(HKEY key, const char* name, char** target) { ReadText(key, name, target); }

// A null text is stored as an empty value, so the name is still present in the key.
void WriteText(HKEY key, const char* name, const char* text) { WriteRegStringValue(key, name, text ? text : ""); }

// Used for values that may be absent; leaving them out lets Load keep the field null.
void WriteIfSet(HKEY key, const char* name, const char* text)
{
    if (text && *text)
        WriteRegStringValue(key, name, text);
}

void WriteDword(HKEY key, const char* name, DWORD value)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The file name without folder and extension.
std::string BareName(const char* path)
{
    std::string name = path ? path : "";
    // The colon covers a path with a drive but no folder, such as "C:chess.exe".
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // Looked for only after the folder is gone, so a dot in a folder name does no harm.
    // "C:\Games\v1.2\Chess.exe" gives "Chess", and "a.b.exe" gives "a.b".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

// Null and empty count as equal, and case is ignored.
bool SameText(const char* a, const char* b) { return _stricmp(a ? a : "", b ? b : "") == 0; }
// Folder and extension do not count: "C:\Games\Chess.exe" matches "D:\chess.com". Two missing
// paths match as well.
bool SameBareName(const char* a, const char* b) { return _stricmp(BareName(a).c_str(), BareName(b).c_str()) == 0; }

// The array holds bare pointers, so each text is deleted as the char array it is before the
// entries are dropped. The array can be filled again afterwards.
void FreeTextArray(BCPtrArray& array)
{
    for (int i = 0; i < array.GetCount(); ++i)
        delete[] static_cast<char*>(array.GetAt(i));
    array.RemoveAll();
}

// Copies are added behind what the target already holds; the copy constructors call it on arrays
// that are still empty.
void CopyTextArray(const BCPtrArray& from, BCPtrArray& to)
{
    for (int i = 0; i < from.GetCount(); ++i)
        to.Add(DupString(static_cast<const char*>(from.GetAt(i))));
}

// Folders pass this test too, since they have attributes like files.
bool FileExists(const char* path) { return path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Null means that the file is missing, because a file without an icon gets the system's
// application icon. IsAvailable relies on this difference.
HICON IconOfFile(const char* file, int index)
{
    if (!FileExists(file))
        return nullptr;
    // A negative index survives the cast: -101 asks for the icon with resource identifier 101.
    HICON icon = ExtractIconA(GetModuleHandleA(nullptr), file, UINT(index));
    // ExtractIcon returns 1 for a file that is not a program, library or icon file, and null when
    // there is no icon in it.
    if (icon && icon != reinterpret_cast<HICON>(1))
        return icon;
    // The file is there but holds no icon.
    return LoadIconA(nullptr, IDI_APPLICATION);
}

// Follows the registry from the extension to its file type, then to that type's DefaultIcon, and
// failing that to the program that opens it. Null means that the extension is not registered or
// that the file named there is missing.
HICON IconOfExtension(const char* extension)
{
    char fileType[REG_TEXT], path[REG_TEXT * 2];
    // Extensions are passed without their dot, which is the form that the key name needs added.
    std::string dotted = std::string(".") + (extension ? extension : "");
    if (!ReadRegValueUnder(HKEY_CLASSES_ROOT, dotted.c_str(), nullptr, fileType, sizeof fileType))
        return nullptr;
    if (ReadRegValueUnder(HKEY_CLASSES_ROOT, (std::string(fileType) + "\\DefaultIcon").c_str(), nullptr, path,
                          sizeof path)) {
        // The last comma is taken, since the path may hold others: "C:\a\b.dll,3" gives the path
        // and index 3. Without a comma the first icon is used.
        char* comma = strrchr(path, ',');
        int index = 0;
        if (comma) {
            *comma = '\0';
            index = atoi(comma + 1);
        }
        // A DefaultIcon entry settles the result even when its file is missing; the open command
        // is tried only when there is no such entry.
        return IconOfFile(path, index);
    }
    if (!ReadRegValueUnder(HKEY_CLASSES_ROOT, (std::string(fileType) + "\\Shell\\Open\\Command").c_str(), nullptr, path,
                           sizeof path))
        return nullptr;
    std::string program, arguments;
    // Only the program is of use here; the arguments are dropped.
    SplitCommandLine(path, program, arguments);
    return IconOfFile(program.c_str(), 0);
}

HICON ShellIconOf(const char* path)
{
    if (!FileExists(path))
        return nullptr;
    SHFILEINFOA info = {};
    // The shell's large icon is preferred, and the file's own first icon is the fallback.
    if (SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) && info.hIcon)
        return info.hIcon;
    return IconOfFile(path, 0);
}

// Tokens of a servers text, empty ones skipped.
std::vector<std::string> SplitTokens(const char* text)
{
    std::vector<std::string> tokens;
    std::string all = text ? text : "";
    size_t start = 0;
    // The last token ends at the text's end, which puts start one past the size and stops the
    // loop. "a||b|" gives "a" and "b".
    while (start <= all.size()) {
        size_t bar = all.find('|', start);
        if (bar == std::string::npos)
            bar = all.size();
        if (bar > start)
            tokens.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
    return tokens;
}

} // namespace

HICON GetFileIcon(const char* path) { return ShellIconOf(path); }

// --- parameters

BCExternalParam::BCExternalParam(const char* name, int32_t canOtherChange, const char* value)
    : m_name(DupString(name)), m_value(DupString(value)), m_canOtherChange(canOtherChange)
{
}

// Both texts are copied, because each object deletes its own.
BCExternalParam::BCExternalParam(const BCExternalParam& other)
    : m_name(DupString(other.m_name)), m_value(DupString(other.m_value)), m_canOtherChange(other.m_canOtherChange)
{
}

BCExternalParam::~BCExternalParam()
{
    delete[] m_name;
    delete[] m_value;
}

void BCExternalParam::SetValue(const char* value) { ReplaceString(&m_value, DupString(value)); }

// ReadParameters in BCEvent.cpp takes 8 bytes as the least size of this record, so its divisor
// must follow any change to the fields.
void BCExternalParam::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_WRIT) {
        stream.WriteString(m_name);
        stream.WriteString(m_value);
        stream.WriteInt(m_canOtherChange);
        return;
    }
    ReplaceString(&m_name, stream.ReadNewString());
    ReplaceString(&m_value, stream.ReadNewString());
    m_canOtherChange = stream.ReadInt();
}

BCExternalParamDef::BCExternalParamDef(const BCExternalParamDef& other)
    : m_name(DupString(other.m_name)), m_canOtherChange(other.m_canOtherChange)
{
    CopyTextArray(other.m_values, m_values);
}

BCExternalParamDef::~BCExternalParamDef()
{
    delete[] m_name;
    FreeTextArray(m_values);
}

// --- definitions

BCExternalApp::BCExternalApp(const BCExternalApp& other)
    : m_type(other.m_type), m_version(other.m_version), m_name(DupString(other.m_name)),
      m_commandLine(DupString(other.m_commandLine)), m_extension(DupString(other.m_extension)),
      m_url(DupString(other.m_url)), m_path(DupString(other.m_path)), m_serverPath(DupString(other.m_serverPath)),
      m_serverCommandLine(DupString(other.m_serverCommandLine)), m_clientIcon(other.m_clientIcon),
      m_serverIcon(other.m_serverIcon)
{
    // Texts, servers and parameter definitions are copied in full, while the icon handles are the
    // same ones the source holds. Destroying an icon through one object would take it from the
    // other.
    CopyTextArray(other.m_servers, m_servers);
    for (int i = 0; i < other.m_paramDefs.GetCount(); ++i)
        m_paramDefs.Add(new BCExternalParamDef(*other.GetParamDef(i)));
}

// Takes the definition's fields directly instead of from the registry. Servers and parameter
// definitions start empty and come from SetServers or SetParameters.
BCExternalApp::BCExternalApp(int32_t type, const char* name, const char* commandLine, const char* serverCommandLine,
                             const char* extension, const char* path, const char* serverPath, const char* url,
                             int32_t version)
    : m_type(type), m_version(version), m_name(DupString(name)), m_commandLine(DupString(commandLine)),
      m_extension(DupString(extension)), m_url(DupString(url)), m_path(DupString(path)),
      m_serverPath(DupString(serverPath)), m_serverCommandLine(DupString(serverCommandLine))
{
    // Extension types are found by their extension and not by a path, so they have nothing to
    // expand.
    if (type != EXTERNAL_EXTENSION && type != EXTERNAL_SERVER_EXTENSION) {
        char programFiles[MAX_PATH];
        if (ReadProgramFilesDir(programFiles, sizeof programFiles)) {
            char expanded[MAX_PATH * 2];
            // A "%s" in either path stands for the Program Files folder: with "C:\Program Files",
            // "%s\Chess\chess.exe" becomes "C:\Program Files\Chess\chess.exe".
            for (char** path : {&m_path, &m_serverPath})
                if (*path && strstr(*path, "%s")) {
                    ReplaceSubstring(*path, "%s", programFiles, expanded, sizeof expanded);
                    ReplaceString(path, DupString(expanded));
                }
        }
    }
    // Comes after the expansion, since the icons are looked up at the final paths.
    LoadIcon();
}

BCExternalApp::~BCExternalApp() { Clear(); }

void BCExternalApp::FreeLists()
{
    FreeTextArray(m_servers);
    m_paramDefs.DeleteAllObjects<BCExternalParamDef>();
}

// Brings the definition to the empty state, with version -1 meaning none. The destructor uses it,
// and Load calls it both before reading and after a failure, so no half-read definition remains.
void BCExternalApp::Clear()
{
    for (char** text : {&m_name, &m_commandLine, &m_extension, &m_url, &m_path, &m_serverPath, &m_serverCommandLine})
        ReplaceString(text, nullptr);
    FreeLists();
    m_type = EXTERNAL_EMPTY;
    m_version = -1;
    // The handles are only forgotten here, since copies may hold the same ones.
    m_clientIcon = m_serverIcon = nullptr;
}

void BCExternalApp::SetName(const char* text) { ReplaceString(&m_name, DupString(text)); }

// The icons are not looked up again here; call LoadIcon afterwards if the icons and IsAvailable
// are to follow the new path.
void BCExternalApp::SetPath(const char* text, int serverSide)
{
    ReplaceString(serverSide ? &m_serverPath : &m_path, DupString(text));
}

void BCExternalApp::SetCommandLine(const char* text, int serverSide)
{
    // A nonzero serverSide picks the server's command line. For the extension and file types the
    // other one holds the "Format" text.
    ReplaceString(serverSide ? &m_serverCommandLine : &m_commandLine, DupString(text));
}

// Reads Server1, Server2 and so on up to the first missing number, so a Server4 without a Server3
// is not seen. Having no servers is allowed, hence the result is always true and fits into the
// chain of conditions in Load.
bool BCExternalApp::LoadServers(HKEY key)
{
    FreeTextArray(m_servers);
    for (int n = 1;; ++n) {
        char name[32], value[REG_TEXT];
        snprintf(name, sizeof name, "Server%d", n);
        if (!ReadRegStringValue(key, name, value, sizeof value))
            return true;
        m_servers.Add(DupString(value));
    }
}

// Any missing count, subkey, name or yes-or-no value makes the whole call fail. Definitions read
// before that stay in the list, and Load then drops them through Clear.
bool BCExternalApp::LoadParamDefs(HKEY key)
{
    m_paramDefs.DeleteAllObjects<BCExternalParamDef>();
    DWORD count = 0;
    if (!ReadRegDwordValue(key, "NumParameters", &count))
        return false;
    for (DWORD n = 1; n <= count; ++n) {
        char sub[32];
        snprintf(sub, sizeof sub, "Param%lu", static_cast<unsigned long>(n));
        HKEY paramKey;
        if (RegOpenKeyExA(key, sub, 0, KEY_READ, &paramKey) != ERROR_SUCCESS)
            return false;
        auto* def = new BCExternalParamDef;
        char name[256], yesNo[16];
        // The answer must be exactly "Yes" or "No", case included; anything else counts as a
        // damaged entry.
        bool ok = ReadRegStringValue(paramKey, "ParamName", name, sizeof name)
                  && ReadRegStringValue(paramKey, "CanOtherChange", yesNo, sizeof yesNo)
                  && (!strcmp(yesNo, "Yes") || !strcmp(yesNo, "No"));
        if (ok) {
            def->m_name = DupString(name);
            def->m_canOtherChange = !strcmp(yesNo, "Yes");
            // The choices are numbered from 1 and end at the first gap. Their order matters, as
            // CopyParameters takes the first one as the value.
            for (int choice = 1;; ++choice) {
                char valueName[32], value[REG_TEXT];
                snprintf(valueName, sizeof valueName, "Param%d", choice);
                if (!ReadRegStringValue(paramKey, valueName, value, sizeof value))
                    break;
                def->m_values.Add(DupString(value));
            }
        }
        // Closed before the check below, so that both outcomes release the key.
        RegCloseKey(paramKey);
        if (!ok) {
            delete def;
            return false;
        }
        m_paramDefs.Add(def);
    }
    return true;
}

// Returns 1 for a complete definition and 0 for one that is missing, of unknown type or lacking a
// required value; in the latter case the object is left empty. The name must not be this object's
// own m_name, which Clear frees before it is used.
int BCExternalApp::Load(HKEY externals, const char* name)
{
    Clear();
    HKEY key;
    if (!name || RegOpenKeyExA(externals, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    m_name = DupString(name);
    ReadOptional(key, "URL", &m_url);
    DWORD version;
    m_version = ReadRegDwordValue(key, "Version", &version) ? int32_t(version) : -1;
    // Starts empty so that a missing "Type" matches none of the names below and ends in failure.
    char type[REG_TEXT] = "";
    ReadRegStringValue(key, "Type", type, sizeof type);
    bool ok = false;
    // Each type has its own required values. The same member m_commandLine is filled from "Command
    // Line", "Format" or "Client Command Line", and Save must use the matching names.
    if (!strcmp(type, "Command")) {
        m_type = EXTERNAL_COMMAND;
        ok = ReadText(key, "Command Line", &m_commandLine) && ReadText(key, "Path", &m_path);
    } else if (!strcmp(type, "Extension")) {
        m_type = EXTERNAL_EXTENSION;
        ok = ReadText(key, "Format", &m_commandLine) && ReadText(key, "Extension", &m_extension);
    } else if (!strcmp(type, "File")) {
        m_type = EXTERNAL_FILE;
        ok = ReadText(key, "Format", &m_commandLine) && ReadText(key, "Path", &m_path)
             && ReadText(key, "Extension", &m_extension);
    } else if (!strcmp(type, "ClientServer")) {
        m_type = EXTERNAL_CLIENT_SERVER;
        ok = ReadText(key, "Client Command Line", &m_commandLine) && ReadText(key, "Client Path", &m_path);
        // The server side is optional. Without a server path the definition loads, but it has no
        // server icon and IsAvailable says no.
        if (ok) {
            ReadOptional(key, "Server Path", &m_serverPath);
            ReadOptional(key, "Server Command Line", &m_serverCommandLine);
            LoadServers(key);
        }
    } else if (!strcmp(type, "ServerExtension")) {
        m_type = EXTERNAL_SERVER_EXTENSION;
        // The lists are read only once both texts are there, and a bad parameter definition
        // rejects the whole entry.
        ok = ReadText(key, "Format", &m_commandLine) && ReadText(key, "Extension", &m_extension) && LoadServers(key)
             && LoadParamDefs(key);
    }
    RegCloseKey(key);
    if (!ok) {
        Clear();
        return 0;
    }
    // Needs the type and the paths or extension to be set already.
    LoadIcon();
    return 1;
}

int BCExternalApp::Save(HKEY externals) const
{
    const char* type = TypeName(m_type);
    HKEY key;
    // The definition's name is the name of its subkey, so one without a name cannot be stored.
    if (!type || !m_name
        || RegCreateKeyExA(externals, m_name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    WriteText(key, "Type", type);
    switch (m_type) {
    case EXTERNAL_COMMAND:
        WriteText(key, "Command Line", m_commandLine);
        WriteText(key, "Path", m_path);
        break;
    // The file type has a path as well as the format and extension, so it shares the lines of the
    // extension types below.
    case EXTERNAL_FILE:
        WriteText(key, "Path", m_path);
        [[fallthrough]];
    case EXTERNAL_EXTENSION:
    case EXTERNAL_SERVER_EXTENSION:
        WriteText(key, "Format", m_commandLine);
        WriteText(key, "Extension", m_extension);
        break;
    case EXTERNAL_CLIENT_SERVER:
        WriteText(key, "Client Command Line", m_commandLine);
        WriteText(key, "Client Path", m_path);
        // Left out when empty, as Load treats both as optional.
        WriteIfSet(key, "Server Command Line", m_serverCommandLine);
        WriteIfSet(key, "Server Path", m_serverPath);
        break;
    default:
        break;
    }
    if (m_type == EXTERNAL_CLIENT_SERVER || m_type == EXTERNAL_SERVER_EXTENSION)
        for (int i = 0; i < m_servers.GetCount(); ++i) {
            char name[32];
            // Numbered from 1 without gaps, the way LoadServers reads them back.
            snprintf(name, sizeof name, "Server%d", i + 1);
            WriteText(key, name, GetServer(i));
        }
    if (m_type == EXTERNAL_SERVER_EXTENSION) {
        WriteDword(key, "NumParameters", DWORD(m_paramDefs.GetCount()));
        for (int i = 0; i < m_paramDefs.GetCount(); ++i) {
            char sub[32];
            snprintf(sub, sizeof sub, "Param%d", i + 1);
            // Choices left from an earlier save would be read as part of this parameter, because
            // reading goes on until a number is missing. Server values get no such cleaning here;
            // BCExternalAppList::Save deletes the whole tree first.
            DeleteRegTree(key, sub);
            HKEY paramKey;
            if (RegCreateKeyExA(key, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &paramKey, nullptr) != ERROR_SUCCESS)
                continue;
            const BCExternalParamDef* def = GetParamDef(i);
            WriteText(paramKey, "ParamName", def->m_name);
            WriteText(paramKey, "CanOtherChange", def->m_canOtherChange ? "Yes" : "No");
            for (int v = 0; v < def->m_values.GetCount(); ++v) {
                char name[32];
                snprintf(name, sizeof name, "Param%d", v + 1);
                WriteText(paramKey, name, static_cast<const char*>(def->m_values.GetAt(v)));
            }
            RegCloseKey(paramKey);
        }
    }
    WriteIfSet(key, "URL", m_url);
    // -1 means no version; leaving the value out makes Load return to -1.
    if (m_version != -1)
        WriteDword(key, "Version", DWORD(m_version));
    RegCloseKey(key);
    return 1;
}

// Must be called again after the type, a path or the extension changes. Both handles are reset
// first, so a failed lookup does not leave an old icon.
void BCExternalApp::LoadIcon()
{
    m_clientIcon = m_serverIcon = nullptr;
    if (m_type == EXTERNAL_EXTENSION || m_type == EXTERNAL_SERVER_EXTENSION) {
        m_clientIcon = IconOfExtension(m_extension);
        return;
    }
    m_clientIcon = ShellIconOf(m_path);
    if (m_type == EXTERNAL_CLIENT_SERVER)
        m_serverIcon = ShellIconOf(m_serverPath);
}

// An icon stands for the program being there: the lookup gives null when the file is missing or
// the extension leads to no program. A client-server application needs both of its sides.
bool BCExternalApp::IsAvailable() const
{
    if (m_type == EXTERNAL_CLIENT_SERVER)
        return m_clientIcon && m_serverIcon;
    return m_clientIcon != nullptr;
}

// Compares what the definition starts and not what it is called: name, version and command lines
// play no part. FindForFile applies the same rule to loose values, so the two must change
// together.
bool BCExternalApp::IsSameAs(const BCExternalApp& other) const
{
    if (m_type != other.m_type)
        return false;
    // A server extension has no path of its own: it is known by its extension.
    if (m_type == EXTERNAL_EXTENSION || m_type == EXTERNAL_SERVER_EXTENSION)
        return SameText(m_extension, other.m_extension);
    // Bare names are compared, so the same program in another folder on another machine still
    // matches.
    if (!SameBareName(m_path, other.m_path))
        return false;
    return m_type != EXTERNAL_CLIENT_SERVER || SameBareName(m_serverPath, other.m_serverPath);
}

// Turns each parameter into a definition with its value as the only choice, the reverse of
// CopyParameters. They are added behind existing definitions, and the caller keeps its own list.
void BCExternalApp::SetParameters(const BCPtrArray& parameters)
{
    for (int i = 0; i < parameters.GetCount(); ++i) {
        auto* parameter = static_cast<const BCExternalParam*>(parameters.GetAt(i));
        auto* def = new BCExternalParamDef;
        def->m_name = DupString(parameter->m_name);
        def->m_canOtherChange = parameter->m_canOtherChange;
        def->m_values.Add(DupString(parameter->m_value));
        m_paramDefs.Add(def);
    }
}

// The caller owns the list and the parameters in it. Without definitions the result is null, which
// the request event's constructor takes as no parameters.
BCPtrArray* BCExternalApp::CopyParameters() const
{
    if (m_paramDefs.GetCount() == 0)
        return nullptr;
    auto* list = new BCPtrArray;
    for (int i = 0; i < m_paramDefs.GetCount(); ++i) {
        const BCExternalParamDef* def = GetParamDef(i);
        // The first choice of the definition serves as the parameter's value.
        list->Add(
            new BCExternalParam(def->m_name, def->m_canOtherChange, static_cast<const char*>(def->m_values.GetAt(0))));
    }
    return list;
}

void BCExternalApp::SetServers(const char* text)
{
    std::vector<std::string> tokens = SplitTokens(text);
    if (m_type == EXTERNAL_CLIENT_SERVER) {
        // Text without a bar leaves the present servers in place: "host" changes nothing, while
        // "host|" replaces the list with one server.
        if (!text || !strchr(text, '|'))
            return;
        FreeTextArray(m_servers);
        for (const std::string& token : tokens)
            m_servers.Add(DupString(token.c_str()));
        return;
    }
    if (m_type != EXTERNAL_SERVER_EXTENSION)
        return;
    // The text has a server count and the servers, then a parameter count and for each parameter
    // its name, flag, choice count and choices. "2|a|b|1|Mode|1|2|x|y" gives servers a and b and a
    // changeable parameter Mode with the choices x and y.
    FreeLists();
    size_t at = 0;
    // Counts are bounded by the tokens that follow them.
    auto count = [&](size_t limit) -> size_t {
        if (at >= tokens.size())
            return 0;
        // Reading the number also steps over it, so the tokens left are counted from the one
        // behind it. A count of 5 with 3 tokens left becomes 3, and a negative one or plain words
        // become 0.
        long n = atol(tokens[at++].c_str());
        size_t left = tokens.size() - at;
        if (n < 0)
            return 0;
        size_t bounded = size_t(n) < left ? size_t(n) : left;
        return bounded < limit ? bounded : limit;
    };
    for (size_t n = count(size_t(-1)); n > 0; --n)
        m_servers.Add(DupString(tokens[at++].c_str()));
    // At most 64 parameters are taken, and each needs at least a name and a flag, hence the test
    // for two more tokens.
    for (size_t m = count(64); m > 0 && at + 1 < tokens.size(); --m) {
        auto* def = new BCExternalParamDef;
        def->m_name = DupString(tokens[at++].c_str());
        def->m_canOtherChange = atoi(tokens[at++].c_str());
        for (size_t k = count(size_t(-1)); k > 0; --k)
            def->m_values.Add(DupString(tokens[at++].c_str()));
        m_paramDefs.Add(def);
    }
}

// --- the owner's list

std::string ExternalsKeyPath() { return std::string(g_ownerKey) + "Prefs\\Externals\\"; }

void BCExternalAppList::Load(const char* externalsKey)
{
    // Null selects the owner's own key under g_ownerKey.
    std::string path = externalsKey ? externalsKey : ExternalsKeyPath();
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[REG_TEXT];
        // Reset on every round, because RegEnumKeyEx replaces it with the length of the name
        // found: after "Chess" it would be 5 and too short for the next name.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        auto* app = new BCExternalApp;
        // An entry that does not load is skipped, and the others are still read. Good ones are
        // added behind what the list already holds.
        if (app->Load(key, name))
            Add(app);
        else
            delete app;
    }
    RegCloseKey(key);
}

void BCExternalAppList::Save(const char* externalsKey) const
{
    std::string path = externalsKey ? externalsKey : ExternalsKeyPath();
    // The old tree goes first, so that applications removed from the list do not come back at the
    // next Load.
    DeleteRegTree(HKEY_CURRENT_USER, path.c_str());
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    for (int i = 0; i < GetCount(); ++i)
        At(i)->Save(key);
    RegCloseKey(key);
}

// Gives the first match in list order, or null; the pointer is to the list's own entry and not to
// a copy.
BCExternalApp* BCExternalAppList::Find(const BCExternalApp& definition) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (At(i)->IsSameAs(definition))
            return At(i);
    return nullptr;
}

// Definitions without a version hold -1, so asking for -1 finds the first of those.
BCExternalApp* BCExternalAppList::FindByVersion(int32_t version) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (At(i)->m_version == version)
            return At(i);
    return nullptr;
}

BCExternalApp* BCExternalAppList::FindByName(int32_t type, const char* name) const
{
    // The name alone is not enough: two applications of different types may share it. Case is
    // ignored.
    for (int i = 0; i < GetCount(); ++i)
        if (At(i)->m_type == type && SameText(At(i)->m_name, name))
            return At(i);
    return nullptr;
}

BCExternalApp* BCExternalAppList::FindForFile(int32_t type, const char* path, const char* serverPath,
                                              const char* extension) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const BCExternalApp* app = At(i);
        if (app->m_type != type)
            continue;
        // Extension types look only at the extension and ignore both paths; the others ignore the
        // extension, and the server path counts for client-server alone.
        bool match = type == EXTERNAL_EXTENSION || type == EXTERNAL_SERVER_EXTENSION
                         ? SameText(app->m_extension, extension)
                         : SameBareName(app->m_path, path)
                               && (type != EXTERNAL_CLIENT_SERVER || SameBareName(app->m_serverPath, serverPath));
        if (match)
            return At(i);
    }
    return nullptr;
}
