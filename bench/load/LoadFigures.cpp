// Figures and options shared by the load generator and the echo programs.
#include "LoadFigures.h"
#include <algorithm>
#include <cstdlib>

// The static frequency starts at zero, so zero means that no call has run yet: that first call
// reads the frequency and fixes the origin which later calls subtract. Dividing the tick
// difference by ticks per second gives seconds.
double LoadNow()
{
    static LARGE_INTEGER frequency, start;
    if (!frequency.QuadPart) {
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

int64_t LoadWallMs()
{
    // FILETIME counts steps of 100 ns since 1601. The subtraction moves the origin to 1970, and
    // 10000 such steps make one millisecond.
    FILETIME f;
    GetSystemTimeAsFileTime(&f);
    int64_t t = int64_t(uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime);
    return (t - 116444736000000000LL) / 10000;
}

void LoadLatencies::Merge(const LoadLatencies& other)
{
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    // The appended values break any earlier order, so the next Percentile has to sort again.
    m_sorted = false;
}

// Sorts the values in place, so Values() gives them in ascending order afterwards.
double LoadLatencies::Percentile(double p)
{
    if (m_values.empty())
        return 0;
    if (!m_sorted) {
        std::sort(m_values.begin(), m_values.end());
        m_sorted = true;
    }
    // Picks the nearest rank without interpolating: with 100 values, p 99 gives 0.99 * 99 + 0.5 =
    // 98.51, so index 98. The min below keeps a p above 100 on the last value.
    size_t rank = size_t(p / 100.0 * double(m_values.size() - 1) + 0.5);
    return m_values[std::min(rank, m_values.size() - 1)];
}

double LoadLatencies::Max() { return Percentile(100); }

// Starts at 1 because argv[0] is no option. A stray word, or a last name without a value, is kept
// whole, dashes included, so that Unknown can show it.
LoadOptions::LoadOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name.size() < 3 || name.compare(0, 2, "--") != 0 || i + 1 >= argc) {
            m_malformed = true;
            m_pairs.emplace_back(name, "");
            continue;
        }
        m_pairs.emplace_back(name.substr(2), argv[++i]);
    }
}

bool LoadOptions::Has(const char* name) const
{
    m_asked.push_back(name);
    for (const auto& p : m_pairs)
        if (p.first == name)
            return true;
    return false;
}

std::string LoadOptions::Text(const char* name, const char* fallback) const
{
    m_asked.push_back(name);
    std::string value = fallback;
    // Runs on after a match, which is what lets the last value win.
    for (const auto& p : m_pairs)
        if (p.first == name)
            value = p.second;
    return value;
}

double LoadOptions::Number(const char* name, double fallback) const
{
    std::string text = Text(name, "");
    if (text.empty())
        return fallback;
    char* end = nullptr;
    double value = strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use: "64k" leaves end on the k, so the
    // fallback is returned and Unknown reports the malformed option.
    if (!end || *end) {
        m_malformed = true;
        return fallback;
    }
    return value;
}

// Call it after every lookup, since a name counts as known only once Text, Number or Has has asked
// for it.
std::string LoadOptions::Unknown() const
{
    std::string unknown;
    for (const auto& p : m_pairs)
        if (std::find(m_asked.begin(), m_asked.end(), p.first) == m_asked.end())
            unknown += (unknown.empty() ? "" : " ") + p.first;
    if (m_malformed && unknown.empty())
        unknown = "(malformed option)";
    return unknown;
}
