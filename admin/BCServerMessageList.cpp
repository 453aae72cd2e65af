// Cells of the server-message history.
#include "BCServerMessageList.h"
#include "AdminState.h"
#include "BCServerMessage.h"

// Lays out the history columns and produces their texts from the message object behind a row,
// which the list owns and frees through DeleteRowObject.
void BCServerMessageList::CreateColumns()
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width() - GetSystemMetrics(SM_CXVSCROLL);
    const int fifth = w * 20 / 100;
    AddColumn("Type", LVCFMT_LEFT, fifth);
    AddColumn("Time", LVCFMT_LEFT, fifth);
    AddColumn("Date", LVCFMT_LEFT, fifth);
    AddColumn("To", LVCFMT_LEFT, fifth);
    // Takes the rounding remainder: a width of 333 gives four columns of 66 and one of 69.
    AddColumn("Subject", LVCFMT_LEFT, w - 4 * fifth);
}

CString BCServerMessageList::GetCellText(void* object, int column)
{
    const BCServerMessage* m = static_cast<const BCServerMessage*>(object);
    char text[128] = {};
    switch (column) {
    case 0:
        return ServerMessageTypeName(m->type);
    case 1:
        m->date.FormatTime(text, sizeof text, -100);
        return text;
    case 2:
        m->date.FormatDate(text, sizeof text, -100);
        return text;
    case 3:
        if (m->category == 0)
            return "All";
        // One byte less than the zeroed buffer is offered, so a NUL remains at its end.
        Admin().serverSettings.departments.NameOf(text, sizeof text - 1, int32_t(m->category));
        return text;
    default:
        return m->subject ? m->subject : "";
    }
}

BCServerMessage* BCServerMessageList::GetSelected() const { return static_cast<BCServerMessage*>(GetSelectedObject()); }

// The cast matters, since deleting a void pointer would not run the destructor that frees the
// texts.
void BCServerMessageList::DeleteRowObject(void* object) { delete static_cast<BCServerMessage*>(object); }
