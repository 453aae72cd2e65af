// Filling the font box and selecting a face in it.
#include "BCFontNameCombo.h"
#include <cstring>

namespace {

// Every path returns 1, since 0 would stop the enumeration: a font that is not wanted is skipped
// and the next one follows.
int CALLBACK CollectFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data)
{
    const auto* ex = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    if (font->lfCharSet == MAC_CHARSET)
        return 1;
    if (::GetSystemMetrics(SM_DBCSENABLED) && font->lfFaceName[0] == '@')
        return 1; // vertical fonts
    auto* entries = reinterpret_cast<std::vector<BCFontEntry>*>(data);
    entries->push_back({font->lfFaceName, reinterpret_cast<const char*>(ex->elfScript), font->lfCharSet,
                        font->lfPitchAndFamily, (type & TRUETYPE_FONTTYPE) ? 0x200 : 0});
    return 1;
}

} // namespace

void BCFontNameCombo::Fill()
{
    LimitText(32);
    std::vector<BCFontEntry> entries;
    HDC screen = ::GetDC(nullptr);
    LOGFONTA wanted = {};
    // With an empty face name and this character set, Windows lists the fonts in every character
    // set they support, so one face can come up several times.
    wanted.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesExA(screen, &wanted, CollectFont, reinterpret_cast<LPARAM>(&entries), 0);
    ::ReleaseDC(nullptr, screen);
    AddEntries(std::move(entries));
}

void BCFontNameCombo::AddEntries(std::vector<BCFontEntry> entries)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        // A face found more than once in the batch gets its script in brackets, as in "Arial
        // (Greek)"; a single one shows the bare name.
        bool repeated = false;
        for (size_t j = 0; j < entries.size() && !repeated; ++j)
            repeated = j != i && entries[j].face == entries[i].face;
        // Held by pointer so that the addresses stored in the list items stay valid while
        // m_entries grows.
        m_entries.push_back(std::make_unique<BCFontEntry>(entries[i]));
        const BCFontEntry& e = *m_entries.back();
        const std::string text = repeated && !e.script.empty() ? e.face + " (" + e.script + ")" : e.face;
        const int index = AddString(text.c_str());
        if (index >= 0)
            SetItemDataPtr(index, m_entries.back().get());
    }
}

const BCFontEntry* BCFontNameCombo::EntryAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    void* data = GetItemDataPtr(index);
    // The list box reports a failed lookup as -1, which becomes null here.
    return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<const BCFontEntry*>(data);
}

void BCFontNameCombo::Select(const char* face, uint8_t charSet)
{
    int found = -1;
    // FindString matches beginnings without regard to case, so "Arial" also finds "Arial Black";
    // the entry's own face decides.
    for (int i = FindString(-1, face); i >= 0;) {
        const BCFontEntry* e = EntryAt(i);
        if (e && e->face == face && (charSet == DEFAULT_CHARSET || e->charSet == charSet)) {
            found = i;
            break;
        }
        const int next = FindString(i, face);
        // After the last match the search starts again from the top: with matches at 3 and 5,
        // asking after 5 gives 3 and ends the loop.
        if (next <= i)
            break; // the search wrapped round
        i = next;
    }
    if (found < 0) {
        // An unknown face is shown as plain text with nothing selected.
        SetCurSel(-1);
        SetWindowText(face);
    } else if (GetCurSel() != found) {
        SetCurSel(found);
    }
}
