// The client's own DDE service "Kiv": other programs, and a second start of
// the client, bring the client forward or hand it a user file to add.
#pragma once
#include "BCDDE.h"

// Brings the running client forward ("RUN").
constexpr UINT DDE_COMMAND_RUN = 113;
constexpr const char* DDE_SERVICE_NAME = "Kiv";

// Adds or shows the user described by a "[Kiv User]" file; nonzero when the
// file was accepted. Defined by the client core.
int ImportUserFile(const char* path, int fromDde);

class BCDDEAddUserTopic : public BCDDETopic {
    DECLARE_DYNCREATE(BCDDEAddUserTopic)
public:
    BCDDEAddUserTopic() = default;
    BOOL Execute(const void* command, DWORD size) override;
};

// Items named "item,argument".
class BCDDECallTopic : public BCDDETopic {
    DECLARE_DYNCREATE(BCDDECallTopic)
public:
    BCDDECallTopic() = default;
    BOOL Request(UINT format, const char* item, void** data, DWORD* size) override;
    BOOL Poke(UINT format, const char* item, const void* data, DWORD size) override;

private:
    BCDDEItem* Split(const char* item, std::string& argument);
};

class BCDDEAppServer : public BCDDEServer {
    DECLARE_DYNCREATE(BCDDEAppServer)
public:
    BCDDEAppServer() = default;
    ~BCDDEAppServer() override;
    BOOL OnCreate() override;

    BCDDEAddUserTopic m_addUserTopic;
    BCDDECallTopic* m_callTopic = nullptr;
};

extern BCDDEAppServer g_appDdeServer;
