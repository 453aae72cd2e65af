// A real OLE drag of file paths from the test into another program.
#include "FileDrag.h"
#include "DragFormats.h"
#include "GuiDriver.h"
#include <memory>

namespace {

constexpr int HANDLE_SIZE = 60;

} // namespace

DWORD DragFilesTo(const std::vector<std::string>& paths, POINT target)
{
    // The drag begins on a window of the test's own, on the side of the
    // screen away from the target.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int x = target.x > width / 2 ? 20 : width - HANDLE_SIZE - 20;
    const int y = target.y;
    HWND handle = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "drag", WS_POPUP | WS_VISIBLE | WS_BORDER | SS_NOTIFY, x,
                                  y - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE, nullptr, nullptr, nullptr, nullptr);
    if (!handle)
        return DROPEFFECT_NONE;
    // Drags need the thread in a single-threaded apartment.
    const HRESULT ole = OleInitialize(nullptr);
    guidriver::BringToForeground(handle);
    const POINT from = {x + HANDLE_SIZE / 2, y};
    guidriver::SendMouseMove(from);
    guidriver::PumpUntilQuiet(200);
    guidriver::SendMouseDown(from);
    guidriver::PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, 3000);

    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, MakeDroppedFiles(paths));
    // The hand's steps run inside the drag's loop; once it has returned
    // they let the button go.
    auto ended = std::make_shared<bool>(false);
    std::shared_ptr<bool> released = guidriver::StepRealDrag(from, target, [ended] { return !*ended; });
    const DWORD effect = source.DoDragDrop(DROPEFFECT_COPY);
    *ended = true;
    guidriver::PumpUntil([&] { return *released; }, 3000);
    DestroyWindow(handle);
    if (SUCCEEDED(ole))
        OleUninitialize();
    return effect;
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
