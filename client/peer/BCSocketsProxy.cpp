// The sockets proxy: sequence numbering, the peer packet builders and the
// orders posted to the Sockets Window.
#include "BCSocketsProxy.h"
#include "BCListenerWnd.h"
#include "BCSocketsThread.h"
#include "ClientMessages.h"

// Writes the external tail; the sequence stands inside it.
static void WriteExternalTail(ZCStream& out, uint32_t appType, const char* commandLine, const char* name,
                              const char* extension, const char* path, const char* description, uint32_t value,
                              int16_t sequence, const char* serverCommandLine, const char* serverPath,
                              const char* serverText, uint32_t role, const std::vector<BCPeerExternalParam>& params)
{
    // Requests, replies and cancels share this layout, so a field with nothing to carry is still
    // written, as 0 or as an empty or null string. Because the sequence already stands in the
    // middle, callers post with append false or through PostCancel, which appends nothing.
    out.WriteLong(int32_t(appType));
    out.WriteString(commandLine);
    out.WriteString(name);
    out.WriteString(extension);
    out.WriteString(path);
    out.WriteString(description);
    out.WriteLong(int32_t(value));
    out.WriteLong(int32_t(sequence));
    out.WriteString(serverCommandLine);
    out.WriteString(serverPath);
    out.WriteString(serverText);
    out.WriteLong(int32_t(role));
    // The count comes before the entries; an empty list writes 0 and nothing more.
    out.WriteLong(int32_t(params.size()));
    for (const BCPeerExternalParam& p : params) {
        out.WriteString(p.name.c_str());
        out.WriteString(p.value.c_str());
        out.WriteLong(int32_t(p.mayChange));
    }
}

BCSocketsProxy::~BCSocketsProxy() { StopThread(); }

// Counts downwards: -5 becomes -6, and -32767 goes back to -1, so a run that starts at -1 never
// reaches 0 or -32768.
void BCSocketsProxy::Advance() { m_sequence = m_sequence <= -32767 ? int16_t(-1) : int16_t(m_sequence - 1); }

// False means that there is no window or the message was not queued, and whatever the value points
// to still belongs to the caller. True means queued, not yet handled.
bool BCSocketsProxy::Post(UINT message, WPARAM code, LPARAM value)
{
    return m_window && ::PostMessageA(m_window, message, code, value);
}

void BCSocketsProxy::CloseAll(int flag)
{
    if (!m_window || !m_listening)
        return;
    // Flag 1 clears m_listening, so later calls return early; with other flags the order can be
    // repeated. The flag itself travels as the message value.
    if (flag == 1)
        m_listening = false;
    Post(B_MSG_SOCKETS, BC_SOCK_CLOSE_ALL, flag);
}

int BCSocketsProxy::PostPacket(BCProtocolPacket* packet, int code, bool append, UINT message)
{
    // Kept in a local because Advance changes m_sequence, and because the packet may already be in
    // the window's hands when the number is returned.
    int16_t used = m_sequence;
    packet->m_requestSequence = uint16_t(used);
    // Set for requests whose body has to end in their own number. Replies pass false, as they
    // already end in the number of the request they answer.
    if (append)
        packet->WriteLong(int32_t(used));
    // A packet the window never gets would be lost: it is ours to delete.
    if (!Post(message ? message : B_MSG_SOCKETS, WPARAM(code), LPARAM(packet)))
        delete packet;
    // The number is used up and returned even when the post failed, so the result does not tell
    // whether the window got the packet.
    Advance();
    return used;
}

int BCSocketsProxy::PostCancel(BCProtocolPacket* packet, int16_t sequence)
{
    // A cancel carries the number of the request it withdraws, which OnCancel compares along with
    // the UIN. It takes no new number, so m_sequence stays as it is.
    packet->m_requestSequence = uint16_t(sequence);
    if (!Post(B_MSG_SOCKETS, BC_SOCK_CANCEL, LPARAM(packet)))
        delete packet;
    return sequence;
}

int BCSocketsProxy::SendSettings(uint32_t ownerUin, uint32_t ip, uint32_t realIp, uint32_t port, uint8_t connectionType,
                                 int32_t firewallTimeout, int32_t rangeFrom, int32_t rangeTo, uint32_t socksPort,
                                 uint32_t socksAddress, uint8_t socksVersion, uint8_t socksAuth, const char* socksUser,
                                 const char* socksPassword)
{
    BCProtocolPacket* packet = new BCProtocolPacket();
    // The fields carry no tags: the receiver can tell them apart only by position, so order and
    // widths here must match its reads.
    packet->WriteLong(int32_t(ownerUin));
    packet->WriteLong(int32_t(ip));
    packet->WriteLong(int32_t(realIp));
    packet->WriteLong(int32_t(port));
    packet->WriteByte(connectionType);
    packet->WriteLong(firewallTimeout);
    packet->WriteLong(rangeFrom);
    packet->WriteLong(rangeTo);
    packet->WriteLong(int32_t(socksPort));
    packet->WriteLong(int32_t(socksAddress));
    packet->WriteByte(socksVersion);
    packet->WriteByte(socksAuth);
    packet->WriteString(socksUser);
    packet->WriteString(socksPassword);
    // Rewound so that reading starts at the first field.
    packet->Seek(0);
    return PostPacket(packet, BC_SOCK_SETTINGS, false);
}

// The UIN is the message value itself, so there is no packet to own and no sequence number is
// used.
void BCSocketsProxy::SendOwnerUin() { Post(B_MSG_SOCKETS, BC_SOCK_OWNER_UIN, LPARAM(m_self.uin)); }

BCPeerPacket* BCSocketsProxy::BuildPeerMessage(uint32_t peerUin, uint16_t type, const char* text, uint32_t flags,
                                               uint16_t command) const
{
    // Leaves the peer's address fields unset. That is enough for replies and cancels, for which
    // the dispatcher only looks up an existing link by UIN; a request needs BuildRequest. The
    // packet is the caller's until it is posted.
    BCPeerPacket* packet = new BCPeerPacket(peerUin, command);
    packet->m_ownerUin = m_self.uin;
    WriteCommonBlock(*packet, m_self, type, text, flags);
    return packet;
}

static void CopyAddressBlock(BCPeerPacket& packet, const BCPeerAddress& contact, const BCPeerSelf& self)
{
    // A request may have to open a connection, so the contact's address travels inside the packet:
    // OnRequest tests the connection type and IP, then passes the packet to OpenConnection.
    packet.m_peerVersion = contact.m_version;
    packet.m_peerRevisionWord = contact.m_revision;
    packet.m_ownerUin = self.uin;
    packet.m_peerPort = uint32_t(contact.m_port);
    packet.m_ownerIp = self.ip;
    packet.m_ownerRealIp = self.realIp;
    packet.m_peerIp = contact.m_ip;
    packet.m_peerRealIp = contact.m_realIp;
    packet.m_peerConnectionType = contact.m_connectionType;
}

BCPeerPacket* BCSocketsProxy::BuildRequest(const BCPeerAddress& contact, uint16_t type, const char* text,
                                           uint32_t flags, uint16_t command) const
{
    BCPeerPacket* packet = BuildPeerMessage(contact.m_uin, type, text, flags, command);
    CopyAddressBlock(*packet, contact, m_self);
    return packet;
}

BCPeerPacket* BCSocketsProxy::BuildContactListMessage(const BCPeerAddress& contact,
                                                      const std::vector<BCPeerContactItem>& contacts, uint32_t flags,
                                                      uint16_t command) const
{
    // Built directly instead of through BuildRequest, because the contact list block takes the
    // place of the common block.
    BCPeerPacket* packet = new BCPeerPacket(contact.m_uin, command);
    CopyAddressBlock(*packet, contact, m_self);
    WriteContactListBlock(*packet, m_self, contacts, flags);
    return packet;
}

int BCSocketsProxy::SendText(const BCPeerAddress& contact, uint16_t type, const char* text, uint32_t flags)
{
    BCPeerPacket* packet =
        BuildRequest(contact, type, text, SetPeerStatusFlags(flags, m_self.statusFlags), B_PEER_REQUEST);
    // Written before posting, so it stands between the common block and the sequence that
    // PostPacket appends. For contacts of version 2 or lower the sequence follows the block
    // directly.
    if (contact.m_version > 2)
        packet->WriteString(m_self.nickname.c_str());
    return PostPacket(packet, BC_SOCK_REQUEST, true);
}

int BCSocketsProxy::SendMessageRequest(const BCPeerAddress& contact, uint16_t type, const char* text, uint32_t flags)
{
    BCPeerPacket* packet =
        BuildRequest(contact, type, text, SetPeerStatusFlags(flags, m_self.statusFlags), B_PEER_REQUEST);
    // Same as SendText but without the nickname, whatever the contact's version.
    return PostPacket(packet, BC_SOCK_REQUEST, true);
}

int BCSocketsProxy::SendChatRequest(const BCPeerAddress& contact, const char* reason, uint32_t port,
                                    const char* chatName, uint32_t flags)
{
    BCPeerPacket* packet =
        BuildRequest(contact, B_PEER_TYPE_CHAT, reason, SetPeerStatusFlags(flags, m_self.statusFlags), B_PEER_REQUEST);
    packet->WriteString(chatName);
    // The port goes out twice, as given and then through SwapPort; the chat reply and the contact
    // list do the same.
    packet->WriteLong(int32_t(port));
    packet->WriteLong(int32_t(SwapPort(port)));
    return PostPacket(packet, BC_SOCK_REQUEST, true);
}

int BCSocketsProxy::SendFileRequest(const BCPeerAddress& contact, const char* description, const char* fileName,
                                    uint32_t totalSize, uint32_t flags)
{
    BCPeerPacket* packet = BuildRequest(contact, B_PEER_TYPE_FILE, description,
                                        SetPeerStatusFlags(flags, m_self.statusFlags), B_PEER_REQUEST);
    // Long, string, long, long and then the sequence is the shape that SendFileReply and
    // CancelFileRequest also write. The first and fourth places hold the port in a reply and are 0
    // here, since the answering side supplies it.
    packet->WriteLong(0);
    packet->WriteString(fileName);
    packet->WriteLong(int32_t(totalSize));
    packet->WriteLong(0);
    return PostPacket(packet, BC_SOCK_REQUEST, true);
}

int BCSocketsProxy::SendContactList(const BCPeerAddress& contact, const std::vector<BCPeerContactItem>& contacts,
                                    const char* text, uint32_t port, uint32_t flags)
{
    BCPeerPacket* packet =
        BuildContactListMessage(contact, contacts, SetPeerStatusFlags(flags, m_self.statusFlags), B_PEER_REQUEST);
    // From here on the body has the shape of a chat request: a string, the port in both forms,
    // then the appended sequence.
    packet->WriteString(text);
    packet->WriteLong(int32_t(port));
    packet->WriteLong(int32_t(SwapPort(port)));
    return PostPacket(packet, BC_SOCK_REQUEST, true);
}

int BCSocketsProxy::SendExternalRequest(const BCPeerAddress& contact, const char* description,
                                        const BCExternalApplication& app,
                                        const std::vector<BCPeerExternalParam>& params, const char* serverText,
                                        uint32_t serverRole, uint32_t externalValue, uint32_t flags, uint16_t type)
{
    BCPeerPacket* packet =
        BuildRequest(contact, type, description, SetPeerStatusFlags(flags, m_self.statusFlags), B_PEER_REQUEST);
    // Uses m_sequence ahead of PostPacket, which takes the same value for m_requestSequence.
    // Nothing may call Advance between the two, or the number in the body would differ from the
    // one returned to the caller.
    WriteExternalTail(*packet, app.type, app.commandLine.c_str(), app.name.c_str(), app.extension.c_str(),
                      app.path.c_str(), app.description.c_str(), externalValue, m_sequence,
                      app.serverCommandLine.c_str(), app.serverPath.c_str(), serverText, serverRole, params);
    return PostPacket(packet, BC_SOCK_REQUEST, false);
}

int BCSocketsProxy::SendReply(uint32_t uin, uint16_t type, const char* text, uint32_t answer, int16_t requestSequence)
{
    BCPeerPacket* packet = BuildPeerMessage(uin, type, text, answer, B_PEER_ACK);
    // This is the number of the peer's request. The number PostPacket assigns goes only into
    // m_requestSequence and never into the body of a reply.
    packet->WriteLong(requestSequence);
    return PostPacket(packet, BC_SOCK_REPLY, false);
}

int BCSocketsProxy::SendAckType1003(uint32_t uin, const char* text, uint32_t answer, int16_t requestSequence)
{
    return SendReply(uin, B_PEER_TYPE_RANDOM_QUERY, text, answer, requestSequence);
}

int BCSocketsProxy::SendFileReply(uint32_t uin, const char* reason, uint32_t answer, int16_t requestSequence,
                                  uint32_t port)
{
    BCPeerPacket* packet = BuildPeerMessage(uin, B_PEER_TYPE_FILE, reason, answer, B_PEER_ACK);
    // The name and size places of the request layout stay empty, and the port fills the first and
    // fourth.
    packet->WriteLong(int32_t(port));
    packet->WriteString("");
    packet->WriteLong(0);
    packet->WriteLong(int32_t(SwapPort(port)));
    packet->WriteLong(requestSequence);
    return PostPacket(packet, BC_SOCK_REPLY, false);
}

int BCSocketsProxy::SendChatReply(uint32_t uin, const char* reason, const char* chatName, uint32_t answer,
                                  int16_t requestSequence, uint32_t port)
{
    BCPeerPacket* packet = BuildPeerMessage(uin, B_PEER_TYPE_CHAT, reason, answer, B_PEER_ACK);
    packet->WriteString(chatName);
    packet->WriteLong(int32_t(port));
    packet->WriteLong(int32_t(SwapPort(port)));
    packet->WriteLong(requestSequence);
    return PostPacket(packet, BC_SOCK_REPLY, false);
}

int BCSocketsProxy::SendExternalReply(uint32_t uin, const char* reason, const char* applicationName, uint32_t answer,
                                      int16_t requestSequence, const char* serverText, uint32_t externalValue,
                                      uint16_t type)
{
    // Only the name, value, sequence and server text of the external tail carry anything in a
    // reply; the other places are filled with 0 or with empty or null strings.
    BCPeerPacket* packet = BuildPeerMessage(uin, type, reason, answer, B_PEER_ACK);
    // The server text only goes with an acceptance.
    WriteExternalTail(*packet, 0, "", applicationName, "", "", "", externalValue, requestSequence, nullptr, nullptr,
                      answer == B_PEER_ANSWER_ACCEPTED ? serverText : nullptr, 0, {});
    return PostPacket(packet, BC_SOCK_REPLY, false);
}

int BCSocketsProxy::SendStatusReply(uint32_t uin, uint16_t type, const char* text, uint32_t answer,
                                    int16_t requestSequence)
{
    // Same body as SendReply, with only the command differing. It is posted as a reply too, so it
    // never opens a connection.
    BCPeerPacket* packet = BuildPeerMessage(uin, type, text, answer, B_PEER_HOLD);
    packet->WriteLong(requestSequence);
    return PostPacket(packet, BC_SOCK_REPLY, false);
}

int BCSocketsProxy::CancelChatRequest(uint32_t uin, int16_t sequence)
{
    BCPeerPacket* packet = BuildPeerMessage(uin, B_PEER_TYPE_CHAT, "", 0, B_PEER_CANCEL);
    // Repeats the shape of a chat request with empty values, which puts the sequence in the same
    // place as there.
    packet->WriteString("");
    packet->WriteLong(0);
    packet->WriteLong(0);
    packet->WriteLong(sequence);
    return PostCancel(packet, sequence);
}

int BCSocketsProxy::CancelFileRequest(uint32_t uin, int16_t sequence)
{
    BCPeerPacket* packet = BuildPeerMessage(uin, B_PEER_TYPE_FILE, "", 0, B_PEER_CANCEL);
    packet->WriteLong(0);
    packet->WriteString("");
    packet->WriteLong(0);
    packet->WriteLong(0);
    packet->WriteLong(sequence);
    return PostCancel(packet, sequence);
}

int BCSocketsProxy::CancelExternalRequest(uint32_t uin, int16_t sequence, uint16_t type)
{
    BCPeerPacket* packet = BuildPeerMessage(uin, type, "", 0, B_PEER_CANCEL);
    WriteExternalTail(*packet, 0, "", "", "", "", "", 0, sequence, nullptr, nullptr, nullptr, 0, {});
    return PostCancel(packet, sequence);
}

// Sends nothing to the peer. OnDrop removes the request if it is still pending and may close the
// connection being made for it; a request that has already left is not affected.
void BCSocketsProxy::CancelBySequence(int16_t sequence) { Post(B_MSG_SOCKETS, BC_SOCK_DROP, LPARAM(sequence)); }

// Requests still waiting for this UIN come back to the owner as failed, unlike with CloseAll,
// where pending ones are deleted without a result.
void BCSocketsProxy::CloseContactConnections(uint32_t uin) { Post(B_MSG_SOCKETS, BC_SOCK_CLOSE_UIN, LPARAM(uin)); }

int BCSocketsProxy::StartMailCheck(const char* host, const char* user, const char* password)
{
    BCProtocolPacket* packet = new BCProtocolPacket();
    packet->WriteString(host);
    packet->WriteString(user);
    packet->WriteString(password);
    // Goes out under the mail message instead of the sockets one, but draws its number from the
    // same sequence.
    return PostPacket(packet, BC_MAIL_START, false, B_MSG_MAIL);
}

int BCSocketsProxy::StopMailCheck()
{
    // The result is 1 whether or not the order could be posted.
    Post(B_MSG_MAIL, BC_MAIL_QUIT, 0);
    return 1;
}

// Takes over settings: the early exits that return 0 delete it, and otherwise its pointer goes to
// the window with the configure command. The caller must not use it after a failed start.
int BCSocketsProxy::StartThread(HWND ownerWindow, BCNetSettings* settings)
{
    // Made before the thread, so that its signal cannot come first.
    HANDLE ready = ::CreateEventA(nullptr, FALSE, FALSE, BC_SOCKETS_EVENT_NAME);
    if (!ready) {
        delete settings;
        return 0;
    }
    // Created suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise MFC
    // would delete the object when the thread ends, while its handle is still needed for the waits
    // here and in StopThread.
    auto* thread = static_cast<BCSocketsThread*>(
        AfxBeginThread(RUNTIME_CLASS(BCSocketsThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!thread) {
        ::CloseHandle(ready);
        delete settings;
        return 0;
    }
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    // A thread whose window could not be made never sets the event.
    HANDLE waits[2] = {ready, thread->m_hThread};
    // Returns on whichever comes first, the ready event or the end of the thread. The event is at
    // index 0, so WAIT_OBJECT_0 means that the window exists; waiting for the event alone would
    // hang if the thread ended early.
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    ::CloseHandle(ready);
    if (woke != WAIT_OBJECT_0) {
        ::WaitForSingleObject(thread->m_hThread, INFINITE);
        // With automatic deletion off the object is ours, and it may go only once the thread has
        // ended.
        delete thread;
        delete settings;
        return 0;
    }
    thread->SuspendThread();
    HWND window = thread->m_pMainWnd ? thread->m_pMainWnd->m_hWnd : nullptr;
    thread->ResumeThread();
    // Set only after a successful start, so a failed one leaves the members as they were.
    m_thread = thread;
    m_window = window;
    ZCMemoryStream stream;
    UINT message = B_MSG_SOCKETS_EVENT;
    // The message number, window handle and settings pointer are copied as raw bytes, which works
    // because both threads share one address space.
    stream.WriteBlock(&message, sizeof message);
    stream.WriteBlock(&ownerWindow, sizeof ownerWindow);
    stream.WriteBlock(&settings, sizeof settings);
    // Sent rather than posted: the call returns only after the window has handled it, so the
    // stream on this stack is still alive while it is read.
    return int(::SendMessageA(window, B_MSG_LISTENER_COMMAND, BC_LISTENER_CONFIGURE, LPARAM(&stream)));
}

void BCSocketsProxy::StopThread()
{
    if (!m_window)
        return;
    // Must come before the quit order and before m_window is cleared, as CloseAll posts through
    // that window and posted messages are taken in order.
    CloseAll(1);
    // A window without a thread object has nothing to wait for or delete, so it is only forgotten.
    if (!m_thread) {
        m_window = nullptr;
        return;
    }
    Post(B_MSG_LISTENER_COMMAND, BC_LISTENER_QUIT, 0);
    ::WaitForSingleObject(m_thread->m_hThread, INFINITE);
    // Deleted after the wait, since the running thread still uses the object. Clearing both
    // pointers makes a second call, such as the destructor's, return at once.
    delete m_thread;
    m_thread = nullptr;
    m_window = nullptr;
    m_listening = false;
}
