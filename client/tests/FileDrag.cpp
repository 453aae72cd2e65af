// A real OLE drag of file paths from the test into another program.
#include "FileDrag.h"
#include "DragFormats.h"
#include "GuiDriver.h"
#include <shlobj.h>
#include <memory>

namespace {

FORMATETC DropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Offers CF_HDROP only; every request gets a copy of its own. Lives on
// the dragging thread's stack: the counts do not own it.
class DroppedPaths : public IDataObject {
public:
    explicit DroppedPaths(const std::vector<std::string>& paths) : m_paths(paths) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        *out = id == IID_IUnknown || id == IID_IDataObject ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        HRESULT ok = QueryGetData(format);
        if (ok != S_OK)
            return ok;
        medium->tymed = TYMED_HGLOBAL;
        medium->pUnkForRelease = nullptr;
        medium->hGlobal = MakeDroppedFiles(m_paths);
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format || format->cfFormat != CF_HDROP)
            return DV_E_FORMATETC;
        return format->tymed & TYMED_HGLOBAL ? S_OK : DV_E_TYMED;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC format = DropFormat();
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::string> m_paths;
};

// How the drag goes, shared by the drag loop and the steps of the hand,
// which may outlive this call when the drag ends early.
struct DragState {
    bool running = false;
    DWORD lastEffect = DROPEFFECT_NONE;
    bool ended = false;
    bool released = false;
};

// Drops when the left button is up, gives up on Escape.
class DragByHand : public IDropSource {
public:
    explicit DragByHand(std::shared_ptr<DragState> state) : m_state(std::move(state)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        *out = id == IID_IUnknown || id == IID_IDropSource ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        m_state->running = true;
        if (escape)
            return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        m_state->lastEffect = effect;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    std::shared_ptr<DragState> m_state;
};

constexpr int HANDLE_SIZE = 60;

} // namespace

FileDragResult DragFilesTo(const std::vector<std::string>& paths, POINT target)
{
    // The drag begins on a window of the test's own, on the side of the
    // screen away from the target.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int x = target.x > width / 2 ? 20 : width - HANDLE_SIZE - 20;
    const int y = target.y;
    HWND handle = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "drag", WS_POPUP | WS_VISIBLE | WS_BORDER | SS_NOTIFY, x,
                                  y - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE, nullptr, nullptr, nullptr, nullptr);
    FileDragResult ended;
    if (!handle)
        return ended;
    // Drags need the thread in a single-threaded apartment.
    const HRESULT ole = OleInitialize(nullptr);
    guidriver::BringToForeground(handle);
    const POINT from = {x + HANDLE_SIZE / 2, y};
    guidriver::SendMouseMove(from);
    guidriver::PumpUntilQuiet(200);
    guidriver::SendMouseDown(from);
    guidriver::PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, 3000);

    DroppedPaths data(paths);
    auto state = std::make_shared<DragState>();
    DragByHand source(state);
    // One step a tick, as a hand moves: out of the press's dead zone, six
    // moves to the point, the point again (under Wine the last move may
    // wait for the next input) until the target takes the drag, the
    // release. A drag that never ends is let go with Escape; one that
    // ended early gets its button back.
    guidriver::RunOnTimer(
        [state, from, target, step = 0, ticks = 0]() mutable -> bool {
            const bool late = ++ticks > 200;
            if (state->ended || late) {
                if (late && !state->ended)
                    guidriver::SendKeyChord({VK_ESCAPE});
                guidriver::SendMouseUp(target);
                state->released = true;
                return true;
            }
            if (step == 0) {
                guidriver::SendMouseMove(POINT{from.x + 8, from.y + 8});
                step = 1;
                return false;
            }
            if (!state->running)
                return false;
            if (step <= 6) {
                guidriver::SendMouseMove(
                    POINT{from.x + (target.x - from.x) * step / 6, from.y + (target.y - from.y) * step / 6});
                ++step;
                return false;
            }
            if (step < 12 || (step < 40 && state->lastEffect == DROPEFFECT_NONE)) {
                guidriver::SendMouseMove(POINT{target.x + (step & 1), target.y});
                ++step;
                return false;
            }
            guidriver::SendMouseUp(target);
            state->released = true;
            return true;
        },
        30);
    ended.result = DoDragDrop(&data, &source, DROPEFFECT_COPY, &ended.effect);
    state->ended = true;
    guidriver::PumpUntil([&] { return state->released; }, 3000);
    DestroyWindow(handle);
    if (SUCCEEDED(ole))
        OleUninitialize();
    return ended;
}

bool ListRowCentre(HWND list, int row, POINT* centre)
{
    // Wine carries the rectangle of LB_GETITEMRECT across the processes.
    RECT rect = {};
    DWORD_PTR done = 0;
    if (!SendMessageTimeoutA(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&rect), SMTO_ABORTIFHUNG, 5000, &done)
        || done == DWORD_PTR(LB_ERR) || rect.bottom <= rect.top)
        return false;
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (!ClientToScreen(list, &point))
        return false;
    *centre = point;
    return true;
}
