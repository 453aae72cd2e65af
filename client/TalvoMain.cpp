// Talvo, the desktop client: its one application object.
#include "BCClientApp.h"

BCClientApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
