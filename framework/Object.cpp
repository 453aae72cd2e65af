// Run-time class information and the registry of creatable classes.
#include "Object.h"

#include <cstring>

// Answers run-time type questions by walking a chain of CRuntimeClass records from a class up to
// CObject, whose null base ends the walk. Static registration objects push each class onto a
// linked list, which FromName searches by exact name.
const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

// GetRuntimeClass is virtual, so the walk starts at the object's actual class.
BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

// Null for classes declared with IMPLEMENT_DYNAMIC, which pass no factory.
CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// A class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
        if (p == pBaseClass)
            return TRUE;
    return FALSE;
}

namespace {
// Filled during static construction, before any thread runs; read-only after.
struct ClassNode {
    const CRuntimeClass* cls;
    ClassNode* next;
};
// A function-local static is set up on first use, so registrations in other source files can run
// in whatever order.
ClassNode*& ClassListHead()
{
    static ClassNode* head = nullptr;
    return head;
}
} // namespace

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* pClass)
{
    ClassListHead() = new ClassNode{pClass, ClassListHead()};
}

const CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    // New classes go to the front, so of two with the same name the one registered later is found.
    for (ClassNode* n = ClassListHead(); n; n = n->next)
        if (std::strcmp(n->cls->m_lpszClassName, lpszClassName) == 0)
            return n->cls;
    return nullptr;
}

CObject* KivDynamicDownCast(const CRuntimeClass* pClass, CObject* pObject)
{
    return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}
