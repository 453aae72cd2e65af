// OLE drag and drop: reading a data object (formats, names, global data),
// a drop target bound to a window, and a data source that offers cached and
// delayed formats and runs the drag. The thread must have called AfxOleInit.
#pragma once
#include <windows.h>
#include <ole2.h>

#include "CmdTarget.h"
#include "Geometry.h"

class CWnd;

// The drop effects (DROPEFFECT_COPY, ...) as the framework's calls pass them.
typedef DWORD DROPEFFECT;

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // With bAutoRelease the object's reference is released with this wrapper.
    void Attach(IDataObject* lpDataObject, BOOL bAutoRelease = TRUE);
    IDataObject* Detach();
    void Release();
    IDataObject* GetIDataObject() const { return m_lpDataObject; }

    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // A copy of the data that the caller frees with GlobalFree; null when absent.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;
    // The formats in the order the source enumerates them.
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

private:
    IDataObject* m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = FALSE;
    IEnumFORMATETC* m_lpEnumerator = nullptr;
};

// The last of the object's formats whose registered name is exactly the
// name, or -1.
int AfxFindFormatByName(COleDataObject* pDataObject, LPCSTR lpszName);

class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget();
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* pWnd);
    void Revoke();
    // The interface that OLE calls (tests call it too).
    IDropTarget* GetDropTarget();
    CWnd* GetWindow() const { return m_pWnd; }

    // Points are client coordinates of the window.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);

private:
    struct Target;
    Target* m_target;
    CWnd* m_pWnd = nullptr;
    HWND m_hWndRegistered = nullptr;
};

class COleDataSource : public CCmdTarget {
public:
    COleDataSource();
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // The source owns the block from now on.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    // Rendered on request through OnRenderGlobalData.
    void DelayRenderData(CLIPFORMAT cfFormat);
    void Empty();
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // The result of the last DoDragDrop (DRAGDROP_S_DROP, DRAGDROP_S_CANCEL, ...).
    HRESULT GetLastDragResult() const { return m_lastResult; }
    // The data object with a reference for the caller.
    IDataObject* GetDataObject();

    // A delayed format's data: a new block in *phGlobal and TRUE, or FALSE.
    virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);

    struct Source;

private:
    Source* m_source;
    HRESULT m_lastResult = S_OK;
};
