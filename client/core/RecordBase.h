// The client's record base: every record that the client stores, copies
// into a packet or passes between windows serialises itself through one
// operation that writes with "WRIT" and reads with any other mode, and
// begins with its 16-bit format version.
#pragma once
#include "ZCStream.h"
#include <cstdint>

constexpr uint16_t CLIENT_RECORD_VERSION = 122;

// The client's own; the base library has a different class of this name.
namespace kivclient {

class BCSerializable {
public:
    BCSerializable() = default;
    // The copy is a new record: it keeps the current format, not the source's.
    BCSerializable(const BCSerializable&) {}
    BCSerializable& operator=(const BCSerializable&) { return *this; }
    virtual ~BCSerializable() = default;

    // Writing writes 122 unless the mode is "READ"; "READ" reads the stored
    // version into the field, so readers can skip fields added later.
    virtual void Serialize(ZCStream& stream, uint32_t mode);

    uint16_t GetVersion() const { return m_version; }

protected:
    uint16_t m_version = CLIENT_RECORD_VERSION;
};

} // namespace kivclient
using kivclient::BCSerializable;
