// Dropped files handed to the dialog they open.
#include "DroppedFiles.h"

#include "BCFileList.h"
#include "DragFormats.h"
#include "Openers.h"

void OpenDroppedFiles(BCContact* user, const std::vector<std::string>& paths)
{
    char address[1024] = "";
    if (IsSingleUrlFile(paths) && ReadUrlShortcut(paths[0].c_str(), address, sizeof address)) {
        OpenSendUrlDialog(user, address);
        return;
    }
    // The dialog reads the paths while it is made, so the block goes after.
    HGLOBAL block = MakeDroppedFiles(paths);
    OpenSendFilesDialog(user, block);
    if (block)
        ::GlobalFree(block);
}
