// The servers list of the servers preferences page: "host - port" rows whose
// data are server entries the list does not own.
#pragma once
#include "Framework.h"

class BCServerEntry;

class BCTextListBox : public CListBox {
public:
    int AddServer(BCServerEntry* entry);
    int MoveSelectedDown();
    int MoveSelectedUp();

private:
    int MoveSelected(int step);
};
