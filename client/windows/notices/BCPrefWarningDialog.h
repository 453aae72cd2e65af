// A warning whose check box is one of the owner's "... Warning"
// preferences: it runs modeless, filed in the owner's window list under
// its warning kind, and OK stores whether it shows again.
#pragma once
#include "BCWarningDialog.h"

class BCOwner;

// The warning kinds and what each shows.
constexpr int WARNING_KIND_PRIVACY = 2030;
constexpr int WARNING_KIND_RIGHT_BUTTON = 2031;
constexpr int WARNING_KIND_RUNNING = 2032;
constexpr int WARNING_KIND_LAST_STATUS = 2033;

struct BCPrefWarningText {
    int kind;
    UINT titleId;
    UINT messageId;
    int iconNumber;
    int preference; // a BCWarning
};
// Null for a kind that is not a warning kind.
const BCPrefWarningText* FindPrefWarning(int kind);

class BCPrefWarningDialog : public BCWarningDialog {
public:
    BCPrefWarningDialog(BCOwner* owner, int kind, UINT titleId, UINT messageId, int iconNumber, CWnd* parent);
    // The kind's own title, text and icon.
    BCPrefWarningDialog(BCOwner* owner, int kind, CWnd* parent);

    int GetKind() const { return m_kind; }

protected:
    // Shows again while the box stays clear ("Yes"), never once ticked ("No").
    void OnOK() override;

    BCOwner* m_prefOwner;
    int m_kind;
};
