// CString: the framework's growable 8-bit text in the ANSI code page.
#pragma once
#include <windows.h>

#include <string>

// Wraps a std::string so that text moves freely between C++ code and Win32 calls: LPCSTR converts
// in through the constructors and out through the conversion operator. Null pointers are taken as
// empty text by the one-argument constructor, assignment, concatenation and comparison. The length
// is counted, not searched for, so the text may contain NUL characters, but whatever reads it
// through an LPCSTR stops at the first one.
class CString {
public:
    CString() = default;
    CString(LPCSTR psz) : m_str(psz ? psz : "") {}
    // Reads exactly nLength characters without looking for a NUL; zero or less gives empty text.
    CString(LPCSTR pch, int nLength) : m_str(pch, nLength > 0 ? (size_t)nLength : 0) {}
    CString(char ch, int nRepeat = 1) : m_str(nRepeat > 0 ? (size_t)nRepeat : 0, ch) {}
    CString(const std::string& s) : m_str(s) {}

    int GetLength() const { return (int)m_str.size(); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // Throws std::out_of_range for an index at or past the length, and for a negative one, which
    // becomes huge as size_t.
    char GetAt(int nIndex) const { return m_str.at((size_t)nIndex); }
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch) { m_str.at((size_t)nIndex) = ch; }
    // The pointer is good only until the text changes or the object dies. Variadic calls such as
    // Format don't apply this conversion, so pass GetString() there.
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    CString& operator=(LPCSTR psz)
    {
        m_str = psz ? psz : "";
        return *this;
    }
    CString& operator=(char ch)
    {
        m_str.assign(1, ch);
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(LPCSTR psz)
    {
        if (psz)
            m_str += psz;
        return *this;
    }
    CString& operator+=(char ch)
    {
        // A NUL character is appended too and counts in the length.
        m_str += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, LPCSTR b) { return CString(a.m_str + (b ? b : "")); }
    friend CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.m_str); }
    friend CString operator+(const CString& a, char ch) { return CString(a.m_str + ch); }

    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    // Compares all characters, unlike the LPCSTR form, which stops at the first NUL.
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_str != b.m_str; }
    // Orders by unsigned byte value, not by the locale's rules as CompareNoCase does.
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;

    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();
    void Trim()
    {
        // Trimming the right first leaves fewer characters for TrimLeft to move.
        TrimRight();
        TrimLeft();
    }
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Replace(char chOld, char chNew);
    int Remove(char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);

    void Format(LPCSTR pszFormat, ...);
    void FormatV(LPCSTR pszFormat, va_list args);
    // Loads string nID of the resource module; FALSE leaves the text empty.
    BOOL LoadString(UINT nID);

    // Direct access for Win32 calls that fill a buffer: ask for at least
    // nMinBufLength characters, then ReleaseBuffer with the length used
    // (-1: up to the first NUL).
    LPSTR GetBuffer(int nMinBufLength);
    // Sets the length exactly: longer text is cut, shorter text is padded with NULs.
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::string m_str;
};
