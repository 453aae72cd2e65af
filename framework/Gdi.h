// GDI wrappers: objects that delete their handle when they go (pens, brushes,
// fonts, bitmaps, palettes, regions) and device contexts (a plain one, the
// paint, client and window contexts, and an off-screen memory context).
#pragma once
#include <windows.h>

#include "Geometry.h"
#include "HandleWrapper.h"
#include "String.h"

// Ties GDI handles to the lifetime of C++ objects. A create method passes its new handle to
// Attach, so calling it again replaces the old object, and a failure leaves the wrapper empty and
// returns FALSE. The usual path is to create an object, select it into a CDC, draw, select the
// returned handle back and only then let the object go. Drawing methods work on whatever is
// selected in the context at that moment. The window contexts and the memory context do their
// acquiring and releasing in constructor and destructor, so their scope decides when drawing ends.
class CWnd;

// Keeps the handle untyped. Each derived class casts it in its own conversion operator, so Attach
// does not notice a handle of the wrong kind; the GDI call that uses it later fails instead.
class CGdiObject : public CHandleWrapper<HGDIOBJ, &::DeleteObject> {
    DECLARE_DYNAMIC(CGdiObject)
public:
    // Operations (Attach, Detach and GetSafeHandle come with the handle)
    operator HGDIOBJ() const { return m_handle; }
    // Stock objects survive DeleteObject anyway; nothing else is shared.
    BOOL DeleteObject() { return DestroyHandle(); }
    // nCount must fit the structure for this kind of object. The result is the number of bytes
    // written, 0 on failure.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_handle, nCount, lpObject); }
    BOOL CreateStockObject(int nIndex);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot return failure, so a pen that could not be made shows only as a null
    // GetSafeHandle.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        return Attach(::CreatePen(nPenStyle, nWidth, crColor));
    }
    operator HPEN() const { return (HPEN)m_handle; }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit because a COLORREF is a plain integer, which would otherwise convert silently to a
    // brush.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    BOOL CreatePatternBrush(HBITMAP hBitmap) { return Attach(::CreatePatternBrush(hBitmap)); }
    operator HBRUSH() const { return (HBRUSH)m_handle; }
};

class CFont : public CGdiObject {
public:
    // The font mapper picks the nearest match when it selects the font, so TRUE does not prove
    // that the named face is installed.
    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
    // nPointSize in tenths of a point, converted with the screen's (or pDC's) resolution.
    BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, HDC hDC = nullptr);
    int GetLogFont(LOGFONTA* pLogFont) const { return GetObject(sizeof(LOGFONTA), pLogFont); }
    operator HFONT() const { return (HFONT)m_handle; }
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    // The null module selects the system's predefined bitmaps, so nIDBitmap is an OBM_ number and
    // not one of the program's resources.
    BOOL LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap))); }
    // Rows in lpBits are padded to 16 bits: 17 pixels at one bit each take 4 bytes.
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateCompatibleBitmap(HDC hDC, int nWidth, int nHeight)
    {
        return Attach(::CreateCompatibleBitmap(hDC, nWidth, nHeight));
    }
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    CSize GetSize() const;
    operator HBITMAP() const { return (HBITMAP)m_handle; }
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
    BOOL CreateHalftonePalette(HDC hDC) { return Attach(::CreateHalftonePalette(hDC)); }
    int GetEntryCount() const
    {
        // For a palette GetObject writes the entry count as one WORD. Starting from zero makes an
        // empty wrapper report 0 entries.
        WORD n = 0;
        GetObject(sizeof n, &n);
        return n;
    }
    operator HPALETTE() const { return (HPALETTE)m_handle; }
};

class CRgn : public CGdiObject {
public:
    // The right and bottom edges are excluded: (0, 0, 10, 10) contains the point (9, 9) but not
    // (10, 10).
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
    // x3 and y3 are the full width and height of the corner ellipse, so 8 gives a radius of 4.
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3)
    {
        return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
    }
    // Writes into the region already held here, so create one first, even an empty one. pRgn2 may
    // be null only for RGN_COPY, which reads a single source. The result is the kind of region,
    // with ERROR as 0.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
    {
        return ::CombineRgn((HRGN)m_handle, (HRGN)pRgn1->GetSafeHandle(),
                            pRgn2 ? (HRGN)pRgn2->GetSafeHandle() : nullptr, nCombineMode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_handle, x, y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_handle, lpRect); }
    operator HRGN() const { return (HRGN)m_handle; }
};

// A device context. A plain CDC owns a DC made with CreateCompatibleDC or
// CreateDC; the derived contexts release theirs the way they got it.
class CDC : public CHandleWrapper<HDC, &::DeleteDC> {
    DECLARE_DYNAMIC(CDC)
public:
    // Operations (Attach, Detach and GetSafeHandle come with the handle)
    HDC GetSafeHdc() const { return m_handle; }
    operator HDC() const { return m_handle; }
    // A null pDC gives a context compatible with the screen. Select a bitmap into it before
    // drawing.
    BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_handle : nullptr)); }
    BOOL DeleteDC() { return DestroyHandle(); }

    // Selection returns the handle that was selected before, for putting back.
    HGDIOBJ SelectObject(CGdiObject* pObject) { return ::SelectObject(m_handle, pObject->GetSafeHandle()); }
    // Takes back the raw handle that an earlier selection returned.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_handle, hObject); }
    HGDIOBJ SelectStockObject(int nIndex) { return ::SelectObject(m_handle, ::GetStockObject(nIndex)); }
    // GDI works with a copy, so pRgn may be destroyed straight afterwards. Null removes the clip
    // region.
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_handle, pRgn ? (HRGN)pRgn->GetSafeHandle() : nullptr); }
    HPALETTE SelectPalette(CPalette* pPalette, BOOL bForceBackground)
    {
        // The dereference converts to HPALETTE, so pPalette must not be null.
        return ::SelectPalette(m_handle, *pPalette, bForceBackground);
    }
    HPALETTE SelectPalette(HPALETTE hPalette, BOOL bForceBackground)
    {
        return ::SelectPalette(m_handle, hPalette, bForceBackground);
    }
    // Call it after SelectPalette, which by itself maps no colours. Returns the number of entries
    // remapped, or GDI_ERROR.
    UINT RealizePalette() { return ::RealizePalette(m_handle); }

    // Returns the previous colour, which code drawing on a borrowed context should put back.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_handle, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_handle); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_handle, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_handle); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_handle, nBkMode); }
    // Later coordinates are in the new units, and so are the lines of Draw3dRect: they are one
    // unit thick, which is one pixel only in MM_TEXT.
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_handle, nMapMode); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_handle, nIndex); }
    int SaveDC() { return ::SaveDC(m_handle); }
    // Takes a level from SaveDC, or a negative number counted back from the latest. Restoring
    // level 1 also discards level 2 and above.
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_handle, nSavedDC); }
    // Can only shrink the clip area. To widen it again, restore a saved state or select a null
    // region.
    int IntersectClipRect(LPCRECT lpRect)
    {
        return ::IntersectClipRect(m_handle, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    // Returns the kind of region; NULLREGION means that nothing drawn would show.
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_handle, lpRect); }

    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOutA(m_handle, x, y, lpszString, nCount); }
    // Passes the length along, so the text is not cut at an embedded null.
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths)
    {
        return ::ExtTextOutA(m_handle, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    // lpRect is writable because DT_CALCRECT stores the needed size there and draws nothing. An
    // nCount of -1 means null-terminated text.
    int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
    {
        return ::DrawTextA(m_handle, lpszString, nCount, lpRect, nFormat);
    }
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
    {
        return DrawText(str, str.GetLength(), lpRect, nFormat);
    }
    // Measures with the font selected now, so select the drawing font first.
    CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICA lpMetrics) const { return ::GetTextMetricsA(m_handle, lpMetrics); }

    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_handle, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    // Also takes a system colour index plus one, cast to HBRUSH, as Win32 FillRect does.
    void FillRect(LPCRECT lpRect, HBRUSH hBrush) { ::FillRect(m_handle, lpRect, hBrush); }
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_handle, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    // Inverting the same rectangle twice restores the pixels.
    void InvertRect(LPCRECT lpRect) { ::InvertRect(m_handle, lpRect); }
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // With BF_ADJUST in nFlags, lpRect is shrunk to the area inside the edge.
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_handle, lpRect, nEdge, nFlags); }
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState)
    {
        return ::DrawFrameControl(m_handle, lpRect, nType, nState);
    }
    // Drawn by XOR, so a second call with the same rectangle erases it.
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_handle, lpRect); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_handle, x, y, hIcon); }
    // Outlines with the selected pen and fills with the selected brush; select NULL_BRUSH for an
    // outline alone.
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_handle, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL Ellipse(LPCRECT lpRect)
    {
        return ::Ellipse(m_handle, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    BOOL RoundRect(LPCRECT lpRect, POINT point)
    {
        return ::RoundRect(m_handle, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
    }
    BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_handle, lpPoints, nCount); }
    CPoint MoveTo(int x, int y)
    {
        // Zeroed so that a failing call returns (0, 0) and not stack contents.
        POINT old{};
        ::MoveToEx(m_handle, x, y, &old);
        return CPoint(old);
    }
    // Leaves out the end point: from (0, 0), LineTo(5, 0) draws x 0 to 4 and moves the position to
    // 5.
    BOOL LineTo(int x, int y) { return ::LineTo(m_handle, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_handle, x, y, crColor); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_handle, x, y); }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
    {
        // A null source suits raster operations that read none, such as BLACKNESS or PATCOPY.
        return ::BitBlt(m_handle, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_handle : nullptr, xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop)
    {
        // Unlike BitBlt this reads pSrcDC unchecked, so it must not be null.
        return ::StretchBlt(m_handle, x, y, nWidth, nHeight, pSrcDC->m_handle, xSrc, ySrc, nSrcWidth, nSrcHeight,
                            dwRop);
    }
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
    {
        return ::PatBlt(m_handle, x, y, nWidth, nHeight, dwRop);
    }
};

// For WM_PAINT handlers only. BeginPaint validates the update region; without it the system would
// keep sending WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // rcPaint in here bounds the area to redraw. EndPaint needs the same structure, so leave its
    // contents alone.
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// For drawing outside WM_PAINT, with the origin at the client area's corner. A null pWnd gives the
// whole screen.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// Covers frame and caption too, so (0, 0) is the window's outer corner.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

// Draws off screen: a bitmap compatible with the target, the size of rect;
// the destructor copies it onto the target in one BitBlt. Coordinates are
// the target's: the memory context's origin is moved to rect's top left.
class CMemDC : public CDC {
public:
    // Declare it after the target context, so that it is destroyed first and its copy still finds
    // the target open. Paint all of rect: the bitmap does not start with the target's pixels, yet
    // all of it is copied back.
    CMemDC(CDC* pTarget, const CRect& rect);
    ~CMemDC() override;

private:
    CDC* m_pTarget;
    CRect m_rect;
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
};
