// Small dialogs take their icons from the shared image list.
#include "NoticeIcons.h"
#include "SharedGdiResources.h"

HICON NoticeIcon(int iconNumber) { return GetIcon(iconNumber < 0 ? 26 : iconNumber); }
