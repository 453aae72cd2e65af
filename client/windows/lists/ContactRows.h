// The rows of the contact lists: the entry each row's item data points to,
// and the painters of the main lists' and the picker's rows, each drawn off
// screen and copied in one piece.
#pragma once
#include <windows.h>
#include <cstdint>

class BCContact;
class BCListItem;

// Picker marks.
constexpr int32_t ENTRY_LOCKED = 1;
constexpr int32_t ENTRY_CHOSEN = 2;
constexpr int32_t ENTRY_NOT_CHOSEN = 4;
constexpr int32_t ENTRY_SENDING = 8;
constexpr int32_t ENTRY_SENT = 16;
constexpr int32_t ENTRY_FAILED = 32;
constexpr int32_t ENTRY_SENT_AWAY = 128;
constexpr int32_t ENTRY_SENT_BUSY = 256;

struct BCContactEntry {
    BCListItem* record;
    int32_t flags;
    // Insertion order: ties of the row order keep it.
    uint32_t sequence;
};

void DrawContactListRow(LPDRAWITEMSTRUCT draw);
void DrawPickerRow(LPDRAWITEMSTRUCT draw, bool enabled);
// The owner's list background (the button face without an owner) and the
// text colour of a user of that state.
COLORREF GetListBackColor();
COLORREF GetStateTextColor(int32_t state);
// A user's icons: the new event's (-1 while it blinks off) or the last read
// kind's, and the status overlay (-1 for none).
void GetContactIcons(BCContact* user, int* icon, int* overlay);
