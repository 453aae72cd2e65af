// The OLE wrappers' COM objects. The interfaces live inside their C++
// owners: reference counts are kept for the callers' sake, and the owner's
// lifetime bounds the objects.
#include "Ole.h"

#include "Wnd.h"

#include <shlobj.h>
#include <cstring>
#include <vector>

namespace {
// Wraps both ends of OLE data transfer, with contents passed as HGLOBAL memory. COleDataObject
// reads from an IDataObject; COleDropTarget's nested Target wraps each incoming object in one and
// forwards the drag callbacks to the owner's virtuals. COleDataSource's nested Source acts as both
// data object and drop source, serving cached handles or asking the owner to render them. The
// nested objects' Release only lowers a count, and the owners delete them, so an owner must
// outlive the use of its interfaces. During a drag, g_draggingSource lets a timer callback reach
// the active source.
bool PrimaryButtonUp()
{
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the
    // right.
    int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    // The top bit of the SHORT result is set while the button is down, which makes it negative.
    return ::GetAsyncKeyState(button) >= 0;
}
} // namespace

// ---- COleDataObject

void COleDataObject::Attach(IDataObject* lpDataObject, BOOL bAutoRelease)
{
    // Lets go of the previous object under its old m_bAutoRelease, so this must come before the
    // flag is overwritten.
    Release();
    m_lpDataObject = lpDataObject;
    // With TRUE, this wrapper takes over one reference and gives it up in Release; no AddRef is
    // made here, so the caller must own one to pass on.
    m_bAutoRelease = bAutoRelease;
}

// Hands the pointer, and any reference held with it, to the caller without releasing it. The
// enumerator belongs to this wrapper and is dropped.
IDataObject* COleDataObject::Detach()
{
    IDataObject* object = m_lpDataObject;
    m_lpDataObject = nullptr;
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    return object;
}

void COleDataObject::Release()
{
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    // Without auto-release the reference is the caller's, so the pointer is just forgotten.
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

namespace {
FORMATETC GlobalFormat(CLIPFORMAT cfFormat)
{
    FORMATETC format = {cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return format;
}

HGLOBAL CopyGlobal(HGLOBAL source)
{
    SIZE_T size = ::GlobalSize(source);
    // An empty source still gets a one-byte block, because a zero-size movable allocation yields a
    // discarded block that can't be locked.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!copy)
        return nullptr;
    void* to = ::GlobalLock(copy);
    void* from = ::GlobalLock(source);
    if (to && from && size)
        memcpy(to, from, size);
    if (from)
        ::GlobalUnlock(source);
    ::GlobalUnlock(copy);
    return copy;
}
} // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC format = GlobalFormat(cfFormat);
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

// The handle returned is the caller's to free, whichever way the provider manages its memory. Null
// means no object, no such format or a failed copy.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const
{
    if (!m_lpDataObject)
        return nullptr;
    FORMATETC format = GlobalFormat(cfFormat);
    STGMEDIUM medium = {};
    if (m_lpDataObject->GetData(&format, &medium) != S_OK)
        return nullptr;
    HGLOBAL result = nullptr;
    // A non-null pUnkForRelease means the provider keeps control of the memory, so it is copied
    // before the medium is released. Otherwise ownership has already passed to us and the handle
    // goes straight out.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
        result = medium.pUnkForRelease ? CopyGlobal(medium.hGlobal) : medium.hGlobal;
    // Skipped when the original handle is being returned, since ReleaseStgMedium would free it.
    if (medium.pUnkForRelease || medium.tymed != TYMED_HGLOBAL)
        ::ReleaseStgMedium(&medium);
    return result;
}

void COleDataObject::BeginEnumFormats()
{
    // Dropping the old enumerator makes each call restart from the first format.
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    if (m_lpDataObject)
        m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

// Needs BeginEnumFormats first; without an enumerator it returns FALSE, the same answer as at the
// end of the formats.
BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc)
{
    if (!m_lpEnumerator)
        return FALSE;
    ULONG fetched = 0;
    if (m_lpEnumerator->Next(1, lpFormatEtc, &fetched) != S_OK || fetched != 1)
        return FALSE;
    // The enumerator's target device block is the receiver's to free. Freeing it here means
    // callers get a null ptd and have nothing to clean up.
    if (lpFormatEtc->ptd) {
        ::CoTaskMemFree(lpFormatEtc->ptd);
        lpFormatEtc->ptd = nullptr;
    }
    return TRUE;
}

// Returns the format number or -1, which no CLIPFORMAT can equal as it is an unsigned 16-bit
// value. It restarts the object's enumeration, so it must not be called in the middle of another
// walk over the same object.
int AfxFindFormatByName(COleDataObject* pDataObject, LPCSTR lpszName)
{
    int found = -1;
    if (!pDataObject || !lpszName)
        return found;
    pDataObject->BeginEnumFormats();
    FORMATETC format;
    while (pDataObject->GetNextFormat(&format)) {
        char name[256] = "";
        // Predefined formats have no registered name and give 0 here, so only registered formats
        // can match. The comparison is case-sensitive.
        if (::GetClipboardFormatNameA(format.cfFormat, name, sizeof name) > 0 && strcmp(name, lpszName) == 0)
            found = format.cfFormat;
    }
    return found;
}

// ---- COleDropTarget

struct COleDropTarget::Target : IDropTarget {
    explicit Target(COleDropTarget* owner) : owner(owner) {}
    virtual ~Target() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    // OLE passes screen coordinates, while the owner's virtuals expect the window's client
    // coordinates. With no window set, the point stays in screen coordinates.
    CPoint ClientPoint(POINTL pt) const
    {
        POINT p = {pt.x, pt.y};
        if (CWnd* wnd = owner->m_pWnd)
            ::ScreenToClient(wnd->m_hWnd, &p);
        return CPoint(p.x, p.y);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        current.Release();
        // Attach with TRUE will release one reference later, so one is taken here. It keeps the
        // object alive in current for the DragOver calls that follow.
        if (data)
            data->AddRef();
        current.Attach(data, TRUE);
        DROPEFFECT allowed = effect ? *effect : DROPEFFECT_NONE;
        DROPEFFECT chosen = owner->OnDragEnter(owner->m_pWnd, &current, keys, ClientPoint(pt));
        // On entry *effect holds what the source allows; the answer is cut down to that. If only
        // copy (1) is allowed and the owner picks move (2), 2 & 1 gives 0, DROPEFFECT_NONE.
        if (effect)
            *effect = chosen & allowed;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override
    {
        DROPEFFECT allowed = effect ? *effect : DROPEFFECT_NONE;
        // With no data object held from DragEnter, the owner isn't asked and the drop is refused.
        DROPEFFECT chosen = current.GetIDataObject() ? owner->OnDragOver(owner->m_pWnd, &current, keys, ClientPoint(pt))
                                                     : DROPEFFECT_NONE;
        if (effect)
            *effect = chosen & allowed;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        owner->OnDragLeave(owner->m_pWnd);
        current.Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        COleDataObject dropped;
        if (data)
            data->AddRef();
        dropped.Attach(data, TRUE);
        DROPEFFECT allowed = effect ? *effect : DROPEFFECT_NONE;
        CPoint point = ClientPoint(pt);
        // Asks again at the drop point rather than reusing the last hover answer, so OnDrop gets
        // an effect the source allows. If none is left, OnDrop isn't called.
        DROPEFFECT chosen = owner->OnDragOver(owner->m_pWnd, &dropped, keys, point) & allowed;
        BOOL taken = chosen != DROPEFFECT_NONE && owner->OnDrop(owner->m_pWnd, &dropped, chosen, point);
        // The source may act on this value, for instance deleting its data after a move, so a drop
        // the owner declined must report none.
        if (effect)
            *effect = taken ? chosen : DROPEFFECT_NONE;
        // A drop ends the hover without a DragLeave, so the reference taken in DragEnter is given
        // up here.
        current.Release();
        return S_OK;
    }

    COleDropTarget* owner;
    COleDataObject current;
    // Starts at one for the owner, which deletes the object itself.
    ULONG references = 1;
};

COleDropTarget::COleDropTarget() : m_target(new Target(this)) {}

COleDropTarget::~COleDropTarget()
{
    // OLE holds the target's pointer while the window is registered, so the registration must end
    // before the delete.
    Revoke();
    delete m_target;
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (!pWnd || !pWnd->m_hWnd)
        return FALSE;
    m_pWnd = pWnd;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, m_target)))
        return FALSE;
    // Stored only after success, so Revoke undoes just a registration that was really made.
    m_hWndRegistered = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_hWndRegistered)
        ::RevokeDragDrop(m_hWndRegistered);
    // Clearing the handle makes a second Revoke harmless, such as the destructor's after an
    // explicit call.
    m_hWndRegistered = nullptr;
}

IDropTarget* COleDropTarget::GetDropTarget() { return m_target; }

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    // A derived class that overrides only OnDragOver thereby gets the same answer on entry.
    return OnDragOver(pWnd, pDataObject, dwKeyState, point);
}

// Refuses by default, so a derived class must override this as well as OnDrop before it can
// receive anything.
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
void COleDropTarget::OnDragLeave(CWnd*) {}

// ---- COleDataSource

struct COleDataSource::Source : IDataObject, IDropSource {
    struct Offer {
        CLIPFORMAT format;
        HGLOBAL data; // null for a delayed format
    };

    explicit Source(COleDataSource* owner) : owner(owner) {}
    virtual ~Source() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // Both bases contain an IUnknown. Answering IID_IUnknown through IDataObject every time
        // gives the one identity pointer COM requires.
        if (riid == IID_IUnknown || riid == IID_IDataObject)
            *object = static_cast<IDataObject*>(this);
        else if (riid == IID_IDropSource)
            *object = static_cast<IDropSource*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    const Offer* Find(const FORMATETC* format) const
    {
        // tymed is a bit mask, so a request naming several media still matches if HGLOBAL is among
        // them.
        if (!format || !(format->tymed & TYMED_HGLOBAL))
            return nullptr;
        for (const Offer& offer : offers)
            if (offer.format == format->cfFormat)
                return &offer;
        return nullptr;
    }

    // IDataObject
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!medium)
            return E_INVALIDARG;
        const Offer* offer = Find(format);
        if (!offer)
            return DV_E_FORMATETC;
        HGLOBAL data = nullptr;
        // Cached data is copied because the source keeps its own handle and may be asked again. A
        // delayed format is rendered on each request and that handle goes to the receiver, so an
        // override must give it up.
        if (offer->data)
            data = CopyGlobal(offer->data);
        else if (!owner->OnRenderGlobalData(format, &data))
            data = nullptr;
        if (!data)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = data;
        // Null tells the receiver that it owns the memory and must free it.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Says yes to a delayed format without rendering it, so a later GetData can still fail.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override { return Find(format) ? S_OK : DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override
    {
        if (!enumerator)
            return E_INVALIDARG;
        *enumerator = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        for (const Offer& offer : offers)
            formats.push_back(GlobalFormat(offer.format));
        return ::SHCreateStdEnumFmtEtc((UINT)formats.size(), formats.data(), enumerator);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // IDropSource
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is tested first, so it cancels even if the button is released at the same moment.
        if (escape)
            return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON) || releaseSeen)
            return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

    COleDataSource* owner;
    std::vector<Offer> offers;
    ULONG references = 1;
    // The button has been up for a while though no release came (below).
    bool releaseSeen = false;
    // Counts timer ticks in a row with the button up.
    int upTicks = 0;
};

COleDataSource::COleDataSource() : m_source(new Source(this)) {}

COleDataSource::~COleDataSource()
{
    // The vector's destructor wouldn't free the global memory its entries point to.
    Empty();
    delete m_source;
}

// Takes ownership of hGlobal, so the caller must not free it. A format has one entry at most:
// offering it again frees the old data and keeps its place in the enumeration order.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    for (auto& offer : m_source->offers)
        if (offer.format == cfFormat) {
            if (offer.data)
                ::GlobalFree(offer.data);
            offer.data = hGlobal;
            return;
        }
    m_source->offers.push_back({cfFormat, hGlobal});
}

// The null handle marks the format for rendering on request; data cached earlier for it is freed.
void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat) { CacheGlobalData(cfFormat, nullptr); }

void COleDataSource::Empty()
{
    for (auto& offer : m_source->offers)
        if (offer.data)
            ::GlobalFree(offer.data);
    m_source->offers.clear();
}

namespace {
COleDataSource::Source* g_draggingSource = nullptr;

// A release over another program's window may never reach the drag's
// tracking window under Wine. When the button has stayed up for two ticks
// with the drag still running, the source takes it as the release and a
// move makes the tracker ask it again.
void CALLBACK NudgeReleasedDrag(HWND, UINT, UINT_PTR, DWORD)
{
    COleDataSource::Source* source = g_draggingSource;
    if (!source)
        return;
    if (!PrimaryButtonUp()) {
        // Any tick that finds the button down starts the count afresh.
        source->upTicks = 0;
        return;
    }
    // With ticks at 200, 400 and 600 ms and a release at 250, the tick at 400 counts 1 and
    // returns; the one at 600 counts 2 and goes on.
    if (++source->upTicks < 2)
        return;
    source->releaseSeen = true;
    // The flag alone ends nothing: QueryContinueDrag reads it only when the drag loop next handles
    // input, which the posted move provokes. Later ticks post again while the drag lasts.
    if (HWND tracker = ::GetCapture()) {
        POINT at;
        ::GetCursorPos(&at);
        ::ScreenToClient(tracker, &at);
        ::PostMessageA(tracker, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    }
}
} // namespace

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects)
{
    DWORD effect = DROPEFFECT_NONE;
    // Saved and put back afterwards, so a drag started inside another returns the timer callback
    // to the outer source.
    Source* outer = g_draggingSource;
    g_draggingSource = m_source;
    // The same source can be dragged repeatedly; a flag left from the last drag would drop at
    // once.
    m_source->releaseSeen = false;
    m_source->upTicks = 0;
    // Without a window the system picks the timer id, so the returned value is needed to stop it.
    // If it is 0 the drag simply runs without the nudge.
    UINT_PTR nudge = ::SetTimer(nullptr, 0, 200, NudgeReleasedDrag);
    m_lastResult = ::DoDragDrop(m_source, m_source, dwEffects, &effect);
    if (nudge)
        ::KillTimer(nullptr, nudge);
    g_draggingSource = outer;
    // After a cancel or an error the effect is reported as none, whatever OLE left in the
    // variable; m_lastResult keeps the actual code.
    return m_lastResult == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

IDataObject* COleDataSource::GetDataObject()
{
    // The caller gets a counted reference to release, but the object still dies with this
    // COleDataSource.
    m_source->AddRef();
    return m_source;
}

// Unless overridden, a delayed format is listed but GetData fails for it.
BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }
