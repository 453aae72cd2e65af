// The group headings.
#include "BCSeparatorItem.h"

// Uses the state as an index into the headings, so their order must follow the states 0 to 4.
const char* BCSeparatorItem::GetName() const
{
    static const char* const kHeadings[] = {"Online", "Not In List", "Offline", "Waiting Authorization From",
                                            "Future Users Watch"};
    return m_state >= 0 && m_state < 5 ? kHeadings[m_state] : "";
}
