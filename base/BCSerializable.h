// Base of every object that reads or writes itself through a stream with
// one operation; the stream's mode code says which.
#pragma once
#include "ZCStream.h"
#include <cstdint>

namespace kivbase {

class BCSerializable {
public:
    BCSerializable() = default;
    virtual ~BCSerializable() = default;

    // "READ" reads the format version into the field; any other mode
    // writes version 1.
    virtual void Serialize(ZCStream& stream, uint32_t mode);

    uint16_t GetVersion() const { return m_version; }

protected:
    uint16_t m_version = 1;
};

} // namespace kivbase
