// The format version word that starts every serialised object.
#include "BCSerializable.h"

namespace kivbase {

void BCSerializable::Serialize(ZCStream& stream, uint32_t mode)
{
    if (mode == ZC_MODE_READ)
        m_version = uint16_t(stream.ReadShort());
    else
        stream.WriteShort(1);
}

} // namespace kivbase
