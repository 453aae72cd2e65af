// Records as hex text: what a record writes, and reading a record from
// hex bytes, for byte-exact fixtures.
#pragma once
#include "ZCMemoryStream.h"
#include "ZCStream.h"
#include <cstdint>
#include <cstring>
#include <string>

inline std::string HexOf(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::string Hex(const ZCMemoryStream& s) { return HexOf(s.GetBuffer(), size_t(s.GetPosition())); }

inline std::string BytesOfHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

template <class T>
std::string Written(T& record)
{
    ZCMemoryStream s;
    record.Serialize(s, ZC_MODE_WRIT);
    return Hex(s);
}

// A memory stream holding exactly the bytes (no slack after them), at
// position 0.
inline void FillStream(ZCMemoryStream& s, const std::string& bytes)
{
    s.Reserve(int(bytes.size()));
    if (!bytes.empty())
        memcpy(s.GetBuffer(), bytes.data(), bytes.size());
    s.Seek(0);
}

template <class T>
void ReadHex(T& record, const std::string& hex)
{
    std::string bytes = BytesOfHex(hex);
    ZCMemoryStream s;
    FillStream(s, bytes);
    record.Serialize(s, ZC_MODE_READ);
}
