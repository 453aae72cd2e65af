// The small class family over DDEML in which the client speaks DDE: a server
// with its topics and items, the standard "System" topic, conversations
// (the server's record of a client, and the client side towards another
// program) and string handles. Everything runs on the thread that made the
// DDE instance, inside DDEML's callback.
#pragma once
#include "Framework.h"
#include <ddeml.h>
#include <cstdint>
#include <string>

// Lets the client act as DDE server and DDE client through one BCDDEServer. DDEML's callback
// arrives at the static Callback, which hands the transaction to the server created last; that
// server turns the string handles into text, finds the topic by name and passes the work on.
// Outgoing calls start at a BCDDEConv, whose replies come back as results while advise data arrive
// through the server. Both kinds of conversation share m_conversations and are looked up by HCONV.
// Create must come before Connect, and Shutdown must run while the added topics still exist.
class BCDDEServer;
class BCDDETopic;

// The count starts at 0, so a new object belongs to nobody until its first AddRef. Objects must
// come from new, because Release ends with delete this.
class BCDDECountedObject : public CObject {
    DECLARE_DYNCREATE(BCDDECountedObject)
public:
    BCDDECountedObject() = default;
    int AddRef() { return ++m_refCount; }
    // Deletes the object when the count falls to 0.
    int Release();

private:
    int32_t m_refCount = 0;
};

// Owns one DDEML string handle and frees it in the destructor. Copying is forbidden because two
// owners would free the same handle twice.
class BCHSZ : public CObject {
    DECLARE_DYNCREATE(BCHSZ)
public:
    BCHSZ() = default;
    BCHSZ(BCDDEServer* server, const char* text) { Create(server, text); }
    ~BCHSZ() override { Free(); }
    BCHSZ(const BCHSZ&) = delete;
    BCHSZ& operator=(const BCHSZ&) = delete;

    void Create(BCDDEServer* server, const char* text);
    // Lends the handle for a call; it stays owned here and is gone after the next Create or the
    // destructor.
    operator HSZ() const { return m_handle; }

private:
    void Free();
    HSZ m_handle = nullptr;
    // Kept beside the handle because freeing needs the instance that made it. The handle must
    // therefore be freed before that instance is uninitialized.
    DWORD m_instance = 0;
};

// A client side conversation is reference counted: its holder takes a
// reference (AddRef) before Connect and drops it with Release.
class BCDDEConv : public BCDDECountedObject {
    DECLARE_DYNCREATE(BCDDEConv)
public:
    BCDDEConv() = default;
    explicit BCDDEConv(BCDDEServer* server) : m_server(server) {}
    // The server side's record of a client.
    BCDDEConv(BCDDEServer* server, HCONV conversation, HSZ topic);
    ~BCDDEConv() override;
    BCDDEConv(const BCDDEConv&) = delete;
    BCDDEConv& operator=(const BCDDEConv&) = delete;

    virtual BOOL Connect(const char* service, const char* topic);
    virtual BOOL Disconnect();
    virtual BOOL AdviseData(UINT format, const char* topic, const char* item, void* data, DWORD size);
    // The data are a new block (new[]) that the caller frees.
    virtual BOOL Request(const char* item, void** data, DWORD* size);
    virtual BOOL Advise(const char* item);
    virtual BOOL Execute(const char* command);
    virtual BOOL Poke(UINT format, const char* item, const void* data, DWORD size);

    HCONV GetHandle() const { return m_conversation; }
    // A server side record is built with the topic handle of the confirmed connect, while Connect
    // leaves m_topic null, so the topic alone tells the two kinds apart.
    bool IsClientSide() const { return m_topic == nullptr; }
    // The transaction's DDE status word of the last client transaction.
    DWORD GetLastResult() const { return m_lastResult; }

protected:
    BCDDEServer* m_server = nullptr;
    HCONV m_conversation = nullptr;
    HSZ m_topic = nullptr;
    DWORD m_lastResult = 0;

private:
    // The common path of Request, Advise, Execute and Poke. A caller that passes result takes over
    // the returned data handle and must free it.
    BOOL Transact(const void* data, DWORD size, const char* item, UINT format, UINT type, HDDEDATA* result);
};

// The 10 passed to CObList is the number of nodes it allocates at a time, not a limit. The list
// stores plain CObject pointers, so readers cast them back and counting references is left to the
// server.
class BCDDEConvList : public CObList {
public:
    BCDDEConvList() : CObList(10) {}
};
class BCDDEItemList : public CObList {
public:
    BCDDEItemList() : CObList(10) {}
};
class BCDDETopicList : public CObList {
public:
    BCDDETopicList() : CObList(10) {}
};

class BCDDEItem : public CObject {
    DECLARE_DYNCREATE(BCDDEItem)
public:
    BCDDEItem() = default;

    // The argument is the text after the first comma of the item name, as BCDDECallTopic splits
    // it; it is an empty string, not null, when there is no comma.
    virtual BOOL RequestWithArgument(UINT format, const char* argument, void** data, DWORD* size);
    virtual BOOL Request(UINT format, void** data, DWORD* size);
    virtual BOOL PokeWithArgument(UINT format, const char* argument, const void* data, DWORD size);
    virtual BOOL Poke(UINT format, const void* data, DWORD size);
    virtual BOOL IsSupportedFormat(UINT format);
    // Zero-terminated; null when the item has none.
    virtual const UINT* GetFormatList();
    // Unless overridden, an item can be advised in just the formats it supports.
    virtual BOOL CanAdvise(UINT format) { return IsSupportedFormat(format); }

    void SetName(const char* name) { m_name = name ? name : ""; }
    const std::string& GetName() const { return m_name; }

    std::string m_name;
    BCDDETopic* m_topic = nullptr;
};

class BCDDEStringItem : public BCDDEItem {
    DECLARE_DYNCREATE(BCDDEStringItem)
public:
    BCDDEStringItem() = default;

    const UINT* GetFormatList() override;
    BOOL Request(UINT format, void** data, DWORD* size) override;
    BOOL Poke(UINT format, const void* data, DWORD size) override;
    virtual void OnPoke() {}
    virtual void SetText(const char* text);
    // The pointer reaches into m_text and is good only until the text changes.
    virtual const char* GetText() { return m_text.c_str(); }

protected:
    std::string m_text;
};

class BCDDETopic : public CObject {
    DECLARE_DYNCREATE(BCDDETopic)
public:
    BCDDETopic() = default;

    virtual BOOL Request(UINT format, const char* item, void** data, DWORD* size);
    virtual BOOL Poke(UINT format, const char* item, const void* data, DWORD size);
    // The command's bytes as the handle holds them; 0 in the base.
    virtual BOOL Execute(const void* command, DWORD size);
    virtual BCDDEItem* FindItem(const char* name);
    virtual BOOL CanAdvise(UINT format, const char* item);

    void SetName(const char* name) { m_name = name ? name : ""; }
    const std::string& GetName() const { return m_name; }
    void AddItem(BCDDEItem* item);
    BOOL PostAdvise(BCDDEItem* item);

    std::string m_name;
    // Null until BCDDEServer::AddTopic sets it.
    BCDDEServer* m_server = nullptr;
    BCDDEItemList m_items;
};

// Adds no behaviour of its own; the server names it and gives it its items in Create.
class BCDDEServerSystemTopic : public BCDDETopic {
    DECLARE_DYNCREATE(BCDDEServerSystemTopic)
public:
    BCDDEServerSystemTopic() = default;
};

// Derived classes supply their text through Answer; the base answer is empty.
class BCDDESystemItem : public BCDDEItem {
    DECLARE_DYNCREATE(BCDDESystemItem)
public:
    BCDDESystemItem() = default;
    const UINT* GetFormatList() override;
    BOOL Request(UINT format, void** data, DWORD* size) override;

protected:
    // The answer without its NUL.
    virtual std::string Answer() { return std::string(); }
};

class BCDDESystemItem_TopicList : public BCDDESystemItem {
    DECLARE_DYNCREATE(BCDDESystemItem_TopicList)
protected:
    std::string Answer() override;
};

// One class serves two server members: the item named SysItems on the system topic, and
// TopicItemList, which AddTopic gives to each topic.
class BCDDESystemItem_ItemList : public BCDDESystemItem {
    DECLARE_DYNCREATE(BCDDESystemItem_ItemList)
protected:
    std::string Answer() override;
};

class BCDDESystemItem_FormatList : public BCDDESystemItem {
    DECLARE_DYNCREATE(BCDDESystemItem_FormatList)
protected:
    std::string Answer() override;
};

// The virtual functions are the points to override. In the base, Request, Poke, Execute and
// CanAdvise look up the topic and forward to it, failing when it is unknown, while AdviseData
// refuses and FinishRequest, Trace and CustomCallback do nothing.
class BCDDEServer : public CObject {
    DECLARE_DYNCREATE(BCDDEServer)
public:
    BCDDEServer();
    ~BCDDEServer() override;
    BCDDEServer(const BCDDEServer&) = delete;
    BCDDEServer& operator=(const BCDDEServer&) = delete;

    // Returns what OnCreate returns. The instance, when asked for, is written as soon as DDEML is
    // initialized.
    BOOL Create(const char* serviceName, DWORD reserved = 0, DWORD* instance = nullptr);
    void Shutdown();

    virtual BOOL OnCreate() { return TRUE; }
    virtual UINT GetLastError();
    virtual HDDEDATA CustomCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                    ULONG_PTR data1, ULONG_PTR data2);
    virtual BOOL Request(UINT format, const char* topic, const char* item, void** data, DWORD* size);
    virtual void FinishRequest(const char* topic, void* data, DWORD size);
    virtual BOOL Poke(UINT format, const char* topic, const char* item, const void* data, DWORD size);
    virtual BOOL AdviseData(UINT format, HCONV conversation, const char* topic, const char* item, const void* data,
                            DWORD size);
    virtual BOOL Execute(const char* topic, const void* command, DWORD size);
    virtual void Trace(const char* format, ...);
    virtual BOOL AddTopic(BCDDETopic* topic);
    virtual BOOL CanAdvise(UINT format, const char* topic, const char* item);

    BCDDETopic* FindTopic(const char* name);
    BOOL PostAdvise(BCDDETopic* topic, BCDDEItem* item);
    BCDDEConv* AddConversation(HCONV conversation, HSZ topic);
    // Takes the list's own reference, which RemoveConversation or Shutdown drops again.
    void AddConversationToList(BCDDEConv* conversation);
    int RemoveConversation(HCONV conversation);
    BCDDEConv* FindConversation(HCONV conversation);
    std::string GetStringHandleText(HSZ handle);

    DWORD GetInstance() const { return m_instance; }
    BOOL IsCreated() const { return m_created; }
    const std::string& GetServiceName() const { return m_serviceName; }

    // DDEML's callback, passed to the server that Create made last.
    static HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                      ULONG_PTR data1, ULONG_PTR data2);

    DWORD m_instance = 0;
    int m_ownPokes = 0; // this instance's client pokes under way
    // Holds pointers without owning them: a topic must outlive the server's use of it, and whoever
    // made it deletes it.
    BCDDETopicList m_topics;
    BOOL m_created = FALSE;
    std::string m_serviceName;
    BCHSZ m_serviceHandle;
    BCDDEConvList m_conversations;
    // The system topic and the standard items are members, so they live as long as the server and
    // must never be deleted through a list.
    BCDDEServerSystemTopic m_systemTopic;
    BCDDESystemItem_TopicList m_topicsItem;
    BCDDESystemItem_ItemList m_sysItemsItem;
    BCDDESystemItem_ItemList m_topicItemListItem;
    BCDDESystemItem_FormatList m_formatsItem;

private:
    HDDEDATA Dispatch(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data);
    HDDEDATA WildConnect(HSZ topic, HSZ service);
    bool IsOwnClientConversation(HCONV conversation);
};

// Case-insensitive, multi-byte aware.
bool SameDdeName(const std::string& a, const char* b);
