// The window icon of a small dialog by its image number; -1 is image 26.
#pragma once
#include <windows.h>

HICON NoticeIcon(int iconNumber);
