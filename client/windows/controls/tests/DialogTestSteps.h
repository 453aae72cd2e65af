// What the dialog tests share: a dialog run modally with a step acting on
// its window, a screenshot of a window, a button press.
#pragma once
#include <functional>

#include "Framework.h"
#include "GuiDriver.h"
#include <gtest/gtest.h>

// Runs the dialog modally; the step acts on its window once it shows. A
// dialog still running after the step ends with -7.
template <class Dialog>
INT_PTR RunModalStep(Dialog& dialog, const std::function<void(HWND)>& step)
{
    guidriver::RunLater([&] {
        guidriver::PumpUntilQuiet(100);
        step(dialog.m_hWnd);
        guidriver::PumpUntilQuiet(100);
        if (::IsWindow(dialog.m_hWnd) && dialog.IsModalLoopRunning())
            dialog.EndDialog(-7);
    });
    return dialog.DoModal();
}

inline void ShootWindow(HWND window, const char* name)
{
    guidriver::PumpUntilQuiet(200);
    guidriver::Screenshot shot = guidriver::CaptureScreenshot(window, name);
    EXPECT_TRUE(shot.ok) << shot.pngPath;
    EXPECT_GT(shot.DistinctColours(), 3u) << name;
}

inline void PressButton(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id));
}
