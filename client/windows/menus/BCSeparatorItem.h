// The heading row of a contact list group; its state is the list state of
// the group it heads.
#pragma once
#include "ListItems.h"

class BCSeparatorItem : public BCListItem {
public:
    explicit BCSeparatorItem(int32_t state = 0) : BCListItem(LIST_KIND_SEPARATOR, state) {}

    // "Online", "Not In List", "Offline", "Waiting Authorization From",
    // "Future Users Watch"; "" for any other state.
    const char* GetName() const override;
    void SetName(const char*) override {}
    int32_t GetId() const override { return 0; }
    void SetState(int32_t state) override { m_state = state; }
};
