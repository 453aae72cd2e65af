// Current time and the serialised form of BCDateTime.
#include "BCDateTime.h"
#include "BCClock.h"

namespace kivbase {

void BCDateTime::SetToNow() { m_time = uint32_t(BCClock::Seconds()); }

void BCDateTime::Serialize(ZCStream& stream, uint32_t mode)
{
    BCSerializable::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT)
        stream.WriteInt(int32_t(m_time));
    else
        m_time = uint32_t(stream.ReadInt());
}

} // namespace kivbase
