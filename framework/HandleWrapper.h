// One owned system handle: GDI objects, device contexts, menus and image
// lists differ only in how their handle is destroyed, so they share this.
#pragma once
#include <windows.h>

#include "Object.h"

// Owns at most one handle and destroys it with Destroy when it goes,
// unless it was detached first.
template <class THandle, BOOL(WINAPI* Destroy)(THandle)>
class CHandleWrapper : public CObject {
public:
    using HandleType = THandle;

    // Operations
    CHandleWrapper() = default;
    ~CHandleWrapper() override { DestroyHandle(); }
    CHandleWrapper(const CHandleWrapper&) = delete;
    CHandleWrapper& operator=(const CHandleWrapper&) = delete;

    THandle GetSafeHandle() const { return m_handle; }
    // Takes hHandle over; a handle held before is destroyed. FALSE for null.
    BOOL Attach(THandle hHandle)
    {
        DestroyHandle();
        m_handle = hHandle;
        return hHandle != nullptr;
    }
    // Hands the handle back to the caller, who then owns it.
    THandle Detach()
    {
        THandle h = m_handle;
        m_handle = nullptr;
        return h;
    }

protected:
    // Called by derived classes, under each class's own name for it
    // (DeleteObject, DeleteDC, DestroyMenu, DeleteImageList).
    BOOL DestroyHandle()
    {
        if (!m_handle)
            return FALSE;
        BOOL ok = Destroy(m_handle);
        m_handle = nullptr;
        return ok;
    }

    THandle m_handle = nullptr;
};

// A wrapper lent a handle that someone else owns, for the length of a call
// (a message's device context or menu): it never destroys the handle, even
// when the call throws.
template <class TWrapper>
class CBorrowedHandle {
public:
    explicit CBorrowedHandle(typename TWrapper::HandleType hHandle) { m_wrapper.Attach(hHandle); }
    ~CBorrowedHandle() { m_wrapper.Detach(); }
    CBorrowedHandle(const CBorrowedHandle&) = delete;
    CBorrowedHandle& operator=(const CBorrowedHandle&) = delete;

    TWrapper* Get() { return &m_wrapper; }

private:
    TWrapper m_wrapper;
};
