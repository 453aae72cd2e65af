// The version word that opens every client record.
#include "RecordBase.h"

void BCSerializable::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_READ)
        m_version = uint16_t(stream.ReadShort());
    else
        stream.WriteShort(int16_t(CLIENT_RECORD_VERSION));
}
