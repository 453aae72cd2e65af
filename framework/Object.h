// Root of the framework's class tree: run-time class information, so that
// objects can be asked what they are and made from their class at run time.
#pragma once
#include <windows.h>

class CObject;

// One per class that declares itself dynamic; chained to the base class's.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)(); // null unless the class is creatable
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // Finds a creatable class by name among those linked into the program.
    static const CRuntimeClass* FromName(LPCSTR lpszClassName);
};

// Registers a class for FromName; one static instance per IMPLEMENT_* macro.
struct CRuntimeClassRegistration {
    explicit CRuntimeClassRegistration(const CRuntimeClass* pClass);
};

class CObject {
public:
    // ---- Operations
    virtual ~CObject() = default;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    static const CRuntimeClass classCObject;

    // ---- Overridables: DECLARE_DYNAMIC overrides it in each class
    virtual const CRuntimeClass* GetRuntimeClass() const;

protected:
    // ---- Called by derived classes: an object is always of a derived class
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                                    \
public:                                                                                                                \
    static const CRuntimeClass class##class_name;                                                                      \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                                  \
    DECLARE_DYNAMIC(class_name)                                                                                        \
    static CObject* CreateObject();

#define KIV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                                \
    const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), pfnNew,                 \
                                                         RUNTIME_CLASS(base_class_name)};                              \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }                     \
    static const CRuntimeClassRegistration kivRegistration##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) KIV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                               \
    CObject* class_name::CreateObject() { return new class_name; }                                                     \
    KIV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

// Checked downcast: null when the object is not of that class.
#define DYNAMIC_DOWNCAST(class_name, object)                                                                           \
    (static_cast<class_name*>(KivDynamicDownCast(RUNTIME_CLASS(class_name), (object))))

CObject* KivDynamicDownCast(const CRuntimeClass* pClass, CObject* pObject);
