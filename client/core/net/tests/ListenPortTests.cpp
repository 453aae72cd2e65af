// The listener's choice of port: which ports it tries, in which order, and
// how often, with every try failing or a chosen one succeeding.
#include "ListenPortChoice.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// The ports in the order they were tried, repeats included, and what ChooseListenPort returned:
// the port that worked or -1.
struct Tried {
    std::vector<int> ports;
    int answer;
};

// Tries in order; only the port `works` succeeds (-2: none does).
Tried TryPorts(int from, int to, int requested, int works = -2)
{
    BCNetSettings settings;
    settings.m_firewallFromPort = from;
    settings.m_firewallToPort = to;
    Tried t;
    // The callback stands in for binding a socket: it notes the port and succeeds only for
    // `works`. Port 0 is a genuine try, for any port, so "none" has to be another value.
    t.answer = ChooseListenPort(settings, requested, [&](int port) {
        t.ports.push_back(port);
        return port == works;
    });
    return t;
}

} // namespace

TEST(ListenPort, TriesFollowTheRangeTable)
{
    // A range of -1 to -1 means no range. Candidates lie 4 apart and get three tries each: from
    // 40000 to 40009 they are 40000, 40004 and 40008, nine tries in all. Up to 40005 the third
    // falls outside and six remain.
    struct Case {
        const char* name;
        int from, to, requested, works;
        std::vector<int> ports;
        int answer;
    } cases[] = {
        {"no range: any port", -1, -1, 0, 0, {0}, 0},
        {"no range: requested first", -1, -1, 5000, 0, {5000, 0}, 0},
        {"no range: requested taken", -1, -1, 5000, 5000, {5000}, 5000},
        {"one port", 40000, 40000, 0, -2, {40000}, -1},
        {"requested inside the range", 40000, 40009, 40005, 40005, {40005}, 40005},
        {"requested outside is not tried", 40000, 40000, 6000, 40000, {40000}, 40000},
        {"ten ports, all taken",
         40000,
         40009,
         0,
         -2,
         {40000, 40000, 40000, 40004, 40004, 40004, 40008, 40008, 40008},
         -1},
        {"ten ports, the second candidate free", 40000, 40009, 0, 40004, {40000, 40000, 40000, 40004}, 40004},
        {"width 5: the third candidate is outside",
         40000,
         40005,
         0,
         -2,
         {40000, 40000, 40000, 40004, 40004, 40004},
         -1},
        {"reversed range", 40009, 40000, 0, -2, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tried t = TryPorts(c.from, c.to, c.requested, c.works);
        EXPECT_EQ(t.ports, c.ports);
        EXPECT_EQ(t.answer, c.answer);
    }
}

TEST(ListenPort, AWideRangeTriesThreeCandidatesInsideIt)
{
    // Here the exact candidates are left open; what is checked is their bounds, their grouping and
    // the limit of three times three tries.
    const int ranges[][2] = {{40000, 40500}, {1024, 65535}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range[1]);
        Tried t = TryPorts(range[0], range[1], 0);
        EXPECT_EQ(t.answer, -1);
        ASSERT_LE(t.ports.size(), 9u);
        for (size_t i = 0; i < t.ports.size(); ++i) {
            EXPECT_GE(t.ports[i], range[0]);
            EXPECT_LE(t.ports[i], range[1]);
            // Each candidate gets its three tries in a row.
            EXPECT_EQ(t.ports[i], t.ports[i - i % 3]);
        }
    }
}
