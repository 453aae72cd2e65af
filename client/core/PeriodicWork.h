// The main window's 500 ms work while an owner is current, the tray text,
// the floating contact windows, the mail-check result, the program's Run
// entry, the default server and the window kinds handed out per user.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class CWnd;

constexpr int MAIN_TIMER_ID = 12345;
constexpr int MAIN_TIMER_PERIOD = 500;
constexpr int32_t FIRST_ALLOCATED_WINDOW_KIND = 2038;
constexpr int FLOATING_SAVE_LIMIT = 100;
constexpr int FLOATING_SUBKEY_CONTACT = 1;
constexpr int FLOATING_SUBKEY_OWNER = 2;

// The timer's calls, in order, and then the tray text.
void RunPeriodicWork(int elapsed);
void TickSessionWindows(int elapsed);
void CheckHourlyRequests(int elapsed);
void OnMainTimer(int elapsed);
void CheckScreenSaver(int elapsed);

// The tray tip; the icon index when text or icon changed, else 0.
int FormatTrayTip(char* text, int size, int* icon);
bool HasEventToAnnounce();
// The blink phase that event icons follow, flipped on each main tick.
void ToggleGlobalFlag();
int GetGlobalFlag();
// Forgets the last tip, so that the next one counts as changed.
void ResetTrayTip();

// Floating contact windows.
void OpenFloatingWindow(uint32_t uin, int x, int y);
void PostToFloatingWindows(UINT message, WPARAM wParam, LPARAM lParam, int subkey);
void CloseFloatingWindow(CWnd* window);
void CloseFloatingWindowOfUser(uint32_t uin);
bool HasFloatingWindow(uint32_t uin);
void SaveFloatingWindows();
void RestoreFloatingWindows();
// 1 when a floating window exists or the main window is visible, else 255.
uint8_t ComputeVisibilityByte();

// Mail.
void OnMailCheckResult(WPARAM code, LPARAM value);
void SendEmailEvent(int type, const char* countText, const char* senderName, const char* email);
// 1 checking, 0 stopped after an error, -1 restart at the next user connect.
extern int g_mailCheckState;
extern bool g_mailSeen;

void SetAutoStart(bool on);
void SaveDefaultServer(int32_t port, const char* host);

int32_t AllocateWindowKind();
void FreeWindowKind(int32_t kind);
void CloseUserWindowKind(BCContact* user, int32_t kind);

// The timer counters, back to their start (a new owner, tests).
void ResetPeriodicCounters();
// Screen saver seam: tests answer for the desktop.
void SetScreenSaverProbe(bool (*probe)());
bool IsScreenSaverRunning();
