// The registration-request file NewRegisterReq.dat: each accepted request
// is appended as the body the client sent (33 fields) and the time it came
// as a serialised BCDateTime. The administration program reads it record by
// record and then deletes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class BCServerPacket;

constexpr int BC_REGISTRATION_FIELDS = 33;
// Past this size nothing more is appended until the administration program
// has taken the file in.
constexpr long BC_REGISTRATION_FILE_CAP = 4L * 1024 * 1024;

// The bodies of every packet of the chain, in order.
std::vector<uint8_t> JoinChainBodies(const BCServerPacket* first);
// 1 when the bytes are exactly the 33 fields of a request, each within the
// bytes and every string ended by its NUL.
int IsRegistrationBody(const uint8_t* bytes, size_t size);
// The file's path: "RegisterNewFile" of "Files", else the install
// directory's "Data\NewRegisterReq.dat".
void GetRegistrationFileName(char* buffer, int size);
// Appends one record stamped with the server's clock; 0 (logged as an
// error) when the file cannot be opened or written, or is full.
int AppendRegistrationRequest(const std::vector<uint8_t>& body);
