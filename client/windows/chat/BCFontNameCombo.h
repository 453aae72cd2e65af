// The toolbar's font box: every screen font family once per script, the
// face's script named where a face is listed more than once.
#pragma once
#include "BCEditCombo.h"
#include <memory>
#include <string>
#include <vector>

struct BCFontEntry {
    std::string face;
    std::string script;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    int trueType; // 0x200 or 0
};

class BCFontNameCombo : public BCEditCombo {
public:
    void Fill();
    // The first item of exactly that face (and, unless charSet is 1, that
    // char set); else the face goes into the edit field.
    void Select(const char* face, uint8_t charSet);
    // The entry of an item, or null.
    const BCFontEntry* EntryAt(int index) const;
    // Adds the entries as Fill does (the fill's second half, for tests).
    void AddEntries(std::vector<BCFontEntry> entries);

private:
    std::vector<std::unique_ptr<BCFontEntry>> m_entries;
};
