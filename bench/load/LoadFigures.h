// Clock, latency percentiles and command-line options of the load programs.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// Seconds on the performance counter since the first call.
double LoadNow();
// Milliseconds since 1970, to line the phases up with samples taken outside.
int64_t LoadWallMs();

// Latencies in milliseconds; percentiles of everything added.
class LoadLatencies {
public:
    void Add(double ms) { m_values.push_back(float(ms)); }
    void Merge(const LoadLatencies& other);
    size_t Count() const { return m_values.size(); }
    // p from 0 to 100; 0 with no values.
    double Percentile(double p);
    double Max();
    const std::vector<float>& Values() const { return m_values; }

private:
    std::vector<float> m_values;
    bool m_sorted = false;
};

// "--name value" pairs; a name given twice keeps the last value.
class LoadOptions {
public:
    LoadOptions(int argc, char** argv);
    double Number(const char* name, double fallback) const;
    std::string Text(const char* name, const char* fallback) const;
    bool Has(const char* name) const;
    // Names that were given but not asked for; empty when all were known.
    std::string Unknown() const;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    mutable std::vector<std::string> m_asked;
    mutable bool m_malformed = false;
};
