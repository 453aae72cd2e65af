// The bodies of peer packets: the common block every request, reply, cancel
// and hold starts with, the tails that follow it, and the reader that takes
// a received body apart without trusting any of its lengths.
#pragma once
#include "PeerCodes.h"
#include "ZCStream.h"
#include <cstdint>
#include <string>
#include <vector>

// What the sender writes about itself into every body.
struct BCPeerSelf {
    uint32_t uin = 0;
    uint32_t ip = 0;
    uint32_t realIp = 0;
    uint32_t port = 0;
    uint8_t connectionType = 4;
    uint32_t statusFlags = 0; // the owner's status flags (away 1, do-not-disturb 0x10, invisible 0x100)
    std::string nickname;
};

struct BCPeerContactItem {
    uint32_t uin = 0;
    std::string nickname;
};

// A parameter of an external request as the wire carries it (the core's
// BCExternalParam is the record kept with the event).
struct BCPeerExternalParam {
    std::string name;
    std::string value;
    uint32_t mayChange = 0;
};

// An external application as the request names it.
struct BCExternalApplication {
    uint32_t type = 0; // 1 extension, 2 command, 3 file, 4 client/server, 6 server extension
    std::string commandLine;
    std::string name;
    std::string extension;
    std::string path;
    std::string description;
    std::string serverCommandLine;
    std::string serverPath;
};

// The status bits a request carries for the owner's status flags.
uint32_t SetPeerStatusFlags(uint32_t flags, uint32_t ownerStatus);
// A port as htons gives it, in the low 16 bits.
uint32_t SwapPort(uint32_t port);

void WriteCommonBlock(ZCStream& out, const BCPeerSelf& self, uint16_t type, const char* text, uint32_t flags);
// Owner UIN, type 19, byte count and the list, then the rest of the common
// block; the count is computed from the list.
void WriteContactListBlock(ZCStream& out, const BCPeerSelf& self, const std::vector<BCPeerContactItem>& contacts,
                           uint32_t flags);
uint32_t ContactBlockLength(const std::vector<BCPeerContactItem>& contacts);
// The whole body of a keep-alive to a peer of version 1 or lower.
void WriteKeepAliveBody(ZCStream& out, uint32_t uin);

// A body taken apart. Fields a body does not carry stay empty or 0.
struct BCPeerBody {
    uint32_t ownerUin = 0;
    uint16_t type = 0;
    std::string text;
    std::vector<BCPeerContactItem> contacts;
    uint32_t ip = 0;
    uint32_t realIp = 0;
    uint32_t port = 0;
    uint8_t connectionType = 0;
    uint32_t flags = 0;
    bool hasNickname = false;
    std::string nickname;
    std::string name; // chat name or file name
    uint32_t tailPort = 0;
    uint32_t tailPortSwapped = 0;
    uint32_t totalSize = 0;
    BCExternalApplication application;
    uint32_t externalValue = 0;
    std::string serverText;
    uint32_t serverRole = 0;
    std::vector<BCPeerExternalParam> params;
    bool hasSequence = false;
    int16_t sequence = 0; // the low 16 bits of the body's sequence
};

// Reads a body of the given command; false (with out partly filled) when
// the body is short, a string runs past it or a contact block is longer than
// a receiver holds.
bool ReadPeerBody(const uint8_t* body, int length, uint16_t command, BCPeerBody& out);
