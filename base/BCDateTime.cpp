// Current time and the serialised form of BCDateTime.
#include "BCDateTime.h"

void BCDateTime::SetToNow() { m_time = uint32_t(time(nullptr)); }

void BCDateTime::Serialize(ZCStream& stream, uint32_t mode)
{
    BCSerializable::Serialize(stream, mode);
    if (mode == ZC_MODE_WRIT)
        stream.WriteInt(int32_t(m_time));
    else
        m_time = uint32_t(stream.ReadInt());
}
