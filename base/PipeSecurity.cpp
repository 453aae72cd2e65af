// Building the security descriptor from its text, and putting it on a key.
#include "PipeSecurity.h"
#include <sddl.h>

BCPipeSecurity::~BCPipeSecurity()
{
    if (m_descriptor)
        LocalFree(m_descriptor);
}

int BCPipeSecurity::Build()
{
    if (m_descriptor)
        return 1;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(BC_PIPE_SECURITY, SDDL_REVISION_1, &m_descriptor,
                                                              nullptr)) {
        m_descriptor = nullptr;
        return 0;
    }
    m_attributes.nLength = sizeof m_attributes;
    m_attributes.lpSecurityDescriptor = m_descriptor;
    m_attributes.bInheritHandle = FALSE;
    return 1;
}

LONG BCPipeSecurity::ApplyToKey(HKEY key)
{
    if (!Build())
        return LONG(GetLastError());
    // Protected: nothing the parent key grants reaches it.
    return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, m_descriptor);
}
