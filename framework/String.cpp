// CString operations that are more than one line.
#include "String.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WinApp.h"

// Searches, cuts, edits and formats the single std::string behind a CString. Positions and lengths
// arrive as int, so methods that take them clamp the value, answer -1 or return empty text before
// converting to size_t, where a negative number would turn huge. Cutting methods return new
// strings, while editing ones change m_str in place. GetBuffer or GetBufferSetLength hands out the
// raw characters, and ReleaseBuffer must follow to set the final length.
int CString::Compare(LPCSTR psz) const { return std::strcmp(m_str.c_str(), psz ? psz : ""); }

int CString::CompareNoCase(LPCSTR psz) const { return lstrcmpiA(m_str.c_str(), psz ? psz : ""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - nFirst); }

CString CString::Mid(int nFirst, int nCount) const
{
    nFirst = std::max(0, nFirst);
    // substr throws for a start beyond the end, so that case leaves here. It clips an excessive
    // count itself: "abcdef".Mid(4, 10) gives "ef".
    if (nFirst >= GetLength() || nCount <= 0)
        return CString();
    return CString(m_str.substr((size_t)nFirst, (size_t)nCount));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    // The clamp keeps the subtraction below from wrapping: "hello".Right(9) takes 5 and starts at
    // 0.
    nCount = std::min(std::max(0, nCount), GetLength());
    return CString(m_str.substr(m_str.size() - (size_t)nCount));
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart > GetLength())
        return -1;
    size_t p = m_str.find(ch, (size_t)nStart);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::Find(LPCSTR pszSub, int nStart) const
{
    // A start equal to the length is allowed, and an empty pszSub is found there.
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    size_t p = m_str.find(pszSub, (size_t)nStart);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    size_t p = m_str.find_first_of(pszCharSet ? pszCharSet : "");
    return p == std::string::npos ? -1 : (int)p;
}

void CString::MakeUpper()
{
    if (!m_str.empty())
        CharUpperBuffA(&m_str[0], (DWORD)m_str.size());
}

void CString::MakeLower()
{
    if (!m_str.empty())
        CharLowerBuffA(&m_str[0], (DWORD)m_str.size());
}

void CString::TrimLeft()
{
    size_t i = 0;
    // The cast matters because isspace is undefined for negative char values, which code page
    // letters can have.
    while (i < m_str.size() && std::isspace((unsigned char)m_str[i]))
        ++i;
    m_str.erase(0, i);
}

void CString::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && std::isspace((unsigned char)m_str[n - 1]))
        --n;
    m_str.resize(n);
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    // Empty search text would match at every position and the loop would never end.
    if (!pszOld || !*pszOld)
        return 0;
    // Copies, because either pointer may point into m_str, which the loop rewrites.
    const std::string from(pszOld), to(pszNew ? pszNew : "");
    int count = 0;
    // The search resumes behind the inserted text, so replacing "a" with "aa" in "aba" gives
    // "aabaa" and 2.
    for (size_t p = m_str.find(from); p != std::string::npos; p = m_str.find(from, p + to.size())) {
        m_str.replace(p, from.size(), to);
        ++count;
    }
    return count;
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    for (char& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return (int)(before - m_str.size());
}

int CString::Insert(int nIndex, LPCSTR psz)
{
    // An index outside the text inserts at the nearer end.
    nIndex = std::min(std::max(0, nIndex), GetLength());
    m_str.insert((size_t)nIndex, psz ? psz : "");
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex >= 0 && nIndex < GetLength() && nCount > 0)
        m_str.erase((size_t)nIndex, (size_t)nCount);
    return GetLength();
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n < 0) {
        m_str.clear();
        return;
    }
    std::vector<char> buf((size_t)n + 1);
    std::vsnprintf(buf.data(), buf.size(), pszFormat, args);
    m_str.assign(buf.data(), (size_t)n);
}

BOOL CString::LoadString(UINT nID)
{
    // String resources are stored in blocks of 16 numbered from 1: string 100 is in block 100 / 16
    // + 1 = 7.
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA((nID >> 4) + 1), (LPCSTR)RT_STRING);
    char buf[1024];
    int n = ::LoadStringA(hInst, nID, buf, sizeof buf);
    if (n <= 0) {
        m_str.clear();
        return FALSE;
    }
    // A result of 1023 fills the buffer and may be cut short, so it is loaded again with more
    // room.
    if (n < (int)sizeof buf - 1) {
        m_str.assign(buf, (size_t)n);
        return TRUE;
    }
    std::vector<char> big(65536);
    n = ::LoadStringA(hInst, nID, big.data(), (int)big.size());
    m_str.assign(big.data(), (size_t)std::max(0, n));
    return n > 0;
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    // Only ever grows, and the added characters are NUL.
    if (nMinBufLength > GetLength())
        m_str.resize((size_t)nMinBufLength);
    return &m_str[0];
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize((size_t)std::max(0, nNewLength));
    return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = (int)std::strlen(m_str.c_str());
    // Can shorten the text but not extend it.
    m_str.resize((size_t)std::min(nNewLength, GetLength()));
}
