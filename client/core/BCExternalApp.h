// External applications: programs that two users start together through the
// client. The definition record, the owner's list of definitions kept in the
// registry, matching, icons and the launches with their placeholders.
#pragma once
#include "BCPtrArray.h"
#include "ZCStream.h"
#include <windows.h>
#include <cstdint>
#include <string>

class BCContact;

enum BCExternalAppType : int32_t {
    EXTERNAL_EXTENSION = 1,
    EXTERNAL_COMMAND = 2,
    EXTERNAL_FILE = 3,
    EXTERNAL_CLIENT_SERVER = 4,
    EXTERNAL_SERVER_EXTENSION = 6,
    EXTERNAL_EMPTY = 8,
};

// A parameter as a request carries it.
class BCExternalParam {
public:
    BCExternalParam(const char* name, int32_t canOtherChange, const char* value);
    BCExternalParam(const BCExternalParam& other);
    BCExternalParam& operator=(const BCExternalParam&) = delete;
    ~BCExternalParam();

    void SetValue(const char* value);
    // Name and value as strings, then the flag.
    void Serialize(ZCStream& stream, uint32_t mode);

    char* m_name = nullptr;
    char* m_value = nullptr;
    int32_t m_canOtherChange = 0;
};

// A parameter of a server extension: its choices, the first the default.
class BCExternalParamDef {
public:
    BCExternalParamDef() = default;
    BCExternalParamDef(const BCExternalParamDef& other);
    BCExternalParamDef& operator=(const BCExternalParamDef&) = delete;
    ~BCExternalParamDef();

    char* m_name = nullptr;
    int32_t m_canOtherChange = 0;
    BCPtrArray m_values; // char*, owned
};

class BCExternalApp {
public:
    BCExternalApp() = default;
    BCExternalApp(const BCExternalApp& other);
    BCExternalApp(int32_t type, const char* name, const char* commandLine, const char* serverCommandLine,
                  const char* extension, const char* path, const char* serverPath, const char* url, int32_t version);
    BCExternalApp& operator=(const BCExternalApp&) = delete;
    ~BCExternalApp();

    int Load(HKEY externals, const char* name);
    int Save(HKEY externals) const;
    void Clear();
    void LoadIcon();
    bool IsAvailable() const;
    void SetPath(const char* text, int serverSide);
    void SetCommandLine(const char* text, int serverSide);
    void SetName(const char* text);
    bool IsSameAs(const BCExternalApp& other) const;
    // One definition per request parameter, its value the only choice.
    void SetParameters(const BCPtrArray& parameters);
    // BCExternalParam with each definition's first choice; null without any.
    BCPtrArray* CopyParameters() const;
    void SetServers(const char* text);
    int Launch(const BCContact* user, const char* address, int clientFlag) const;
    int LaunchForAddress(const BCContact* user, uint32_t address, int clientFlag) const;

    const char* GetServer(int index) const { return static_cast<const char*>(m_servers.GetAt(index)); }
    BCExternalParamDef* GetParamDef(int index) const
    {
        return static_cast<BCExternalParamDef*>(m_paramDefs.GetAt(index));
    }

    int32_t m_type = EXTERNAL_EMPTY;
    int32_t m_version = -1;
    char* m_name = nullptr;
    char* m_commandLine = nullptr;
    char* m_extension = nullptr;
    char* m_url = nullptr;
    char* m_path = nullptr;
    char* m_serverPath = nullptr;
    char* m_serverCommandLine = nullptr;
    HICON m_clientIcon = nullptr;
    HICON m_serverIcon = nullptr;
    BCPtrArray m_servers;   // char*, owned
    BCPtrArray m_paramDefs; // BCExternalParamDef, owned

private:
    void FreeLists();
    bool LoadServers(HKEY key);
    bool LoadParamDefs(HKEY key);
};

class BCExternalAppList : public BCPtrArray {
public:
    BCExternalAppList() = default;
    ~BCExternalAppList() { DeleteAll(); }

    // Under "%sPrefs\Externals\" of the owner's key; null = that key.
    void Load(const char* externalsKey = nullptr);
    void Save(const char* externalsKey = nullptr) const;
    void DeleteAll() { DeleteAllObjects<BCExternalApp>(); }
    BCExternalApp* At(int index) const { return static_cast<BCExternalApp*>(GetAt(index)); }
    BCExternalApp* Find(const BCExternalApp& definition) const;
    BCExternalApp* FindByVersion(int32_t version) const;
    BCExternalApp* FindByName(int32_t type, const char* name) const;
    BCExternalApp* FindForFile(int32_t type, const char* path, const char* serverPath, const char* extension) const;
};

// The current owner's definitions: the only ones that are ever started.
extern BCExternalAppList g_externalApps;

// The shell's large icon of an existing program file; null without one.
HICON GetFileIcon(const char* path);

// The owner's registry key of the definitions.
std::string ExternalsKeyPath();

// Placeholders of a command line; the expansion grows as needed.
std::string ExpandCommandLine(const BCContact* user, const char* address, const char* text);
// The same into the caller's buffer, cut at its size.
char* ExpandCommandLine(const BCContact* user, const char* address, char* out, int size, const char* text);
// File contents: also %1 to %9 from the parameters (BCExternalParam).
std::string ExpandFileFormat(const BCContact* user, const char* address, const BCPtrArray* parameters,
                             const char* text);

// Program and arguments of a command line.
void SplitCommandLine(const char* commandLine, std::string& program, std::string& arguments);
int MakeTempFileName(char* buffer, const char* extension);
int StartCommandLine(const char* commandLine, const char* arguments);
int RunExternalWithFile(const BCContact* user, const char* format, const char* extension, const char* address,
                        const BCPtrArray* parameters);

// [A-Za-z0-9]{1,8} and none that the shell would run.
bool IsSafeExtension(const char* extension);
// A placeholder value without control characters and quotes, at most 255.
std::string CleanPlaceholderValue(const char* value);
// A dotted IPv4 address or host name with an optional ":port"; else "".
std::string CleanAddressValue(const char* value);
