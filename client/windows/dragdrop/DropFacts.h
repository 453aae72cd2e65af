// What the drop targets hand on to the core: an address or files dropped on
// a user, and the chat rooms' participants and ports. The core installs its
// answers when it starts; tests install their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class BCContact;

class BCDropFacts {
public:
    virtual ~BCDropFacts() = default;

    virtual void OpenUrlSendDialog(BCContact* user, const char* address);
    // A single shortcut opens the send-URL dialog with its address, other
    // files the send-file dialog; the user's send-file dialog comes to the front.
    virtual void DropFilesOnUser(BCContact* user, const std::vector<std::string>& files);
    // A connected or pending participant of the chat.
    virtual bool HasChatParticipant(void* chatRoom, uint32_t uin);
    // The chat's listening port, host byte order.
    virtual int ChatPort(void* chatRoom);
};

BCDropFacts& DropFacts();
void SetDropFacts(BCDropFacts* facts);
