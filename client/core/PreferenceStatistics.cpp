// Usage statistics (the 68-byte "Stats" block), the visibility report and
// the client-information word of the connect order.
#include "BCPreferences.h"
#include "ClientGlobals.h"
#include "DateTime.h"
#include "Registry.h"
#include "ZCException.h"
#include "ZCMemoryStream.h"
#include <cstring>

namespace {

// Counts events by kind in m_stats, keeps chat totals beside them and stores both in the owner's
// registry key as one fixed-layout block. The event counters check the kind first; they and the
// chat counters then go through Bump, which adds and saves the whole block. FormatStatistics
// writes the fields in the order LoadStatistics reads them, so the two must change together.
// m_giveStats governs counting, the block's contents, the visibility value and part of the
// client-information word.
constexpr int16_t STATS_VERSION = 122;
// The event kinds the block holds in full, and those counted only as received.
const int kFullKinds[] = {1, 2, 3, 4, 10};
// The order in both lists is the order in the block, so moving or adding a kind shifts every field
// after it.
const int kReceivedKinds[] = {13, 14, 15};

// Guards the row index into m_stats. A kind in range but in neither list, such as 5, is counted in
// memory but is not written to the block.
bool ValidKind(int kind) { return kind >= 0 && kind < STATS_KINDS; }

} // namespace

// Touches memory only; the registry keeps the old block until the next save.
void BCPreferences::ResetStatistics()
{
    memset(m_stats, 0, sizeof m_stats);
    m_chatSessions = m_chatSeconds = 0;
    m_statsResetTime = CurrentTime();
}

int BCPreferences::StatisticsDue() const { return BCDateTime::SameLocalDate(CurrentTime(), m_statsResetTime) ? 0 : 1; }

void BCPreferences::LoadStatistics()
{
    uint8_t block[STATS_BLOCK_SIZE];
    DWORD length = sizeof block;
    // A block of any other length is ignored whole, since the fields are found by position alone.
    if (!ReadRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Stats", block, &length) || length != sizeof block)
        return;
    ZCMemoryStream stream;
    stream.WriteBlock(block, sizeof block);
    stream.Seek(0);
    try {
        stream.ReadShort(); // the version word is not checked
        m_statsResetTime = time_t(stream.ReadInt());
        for (int kind : kFullKinds) {
            for (int c = STAT_OPENED; c <= STAT_RECEIVED; ++c)
                m_stats[kind][c] = stream.ReadShort();
            m_stats[kind][STAT_SECONDS] = stream.ReadInt();
        }
        for (int kind : kReceivedKinds)
            m_stats[kind][STAT_RECEIVED] = stream.ReadShort();
        m_chatSessions = stream.ReadShort();
        m_chatSeconds = stream.ReadInt();
    } catch (const ZCException&) {
    }
}

// Appends at the stream's current position. The full form takes 2 + 4 + 5 * 10 + 3 * 2 + 2 + 4 =
// 68 bytes.
void BCPreferences::FormatStatistics(ZCMemoryStream& stream) const
{
    stream.Reserve(stream.GetPosition() + STATS_BLOCK_SIZE);
    // The sign tells the two forms apart: 122 with figures, -122 when they are withheld.
    stream.WriteShort(m_giveStats ? STATS_VERSION : int16_t(-STATS_VERSION));
    stream.WriteInt(int32_t(m_statsResetTime));
    if (!m_giveStats) {
        // 31 zero words are 62 bytes, which with the 6 before them keep the block at 68.
        for (int i = 0; i < 31; ++i)
            stream.WriteShort(0);
        return;
    }
    // Counters go out cut to their low 16 bits.
    for (int kind : kFullKinds) {
        for (int c = STAT_OPENED; c <= STAT_RECEIVED; ++c)
            stream.WriteShort(int16_t(m_stats[kind][c]));
        stream.WriteInt(m_stats[kind][STAT_SECONDS]);
    }
    for (int kind : kReceivedKinds)
        stream.WriteShort(int16_t(m_stats[kind][STAT_RECEIVED]));
    stream.WriteShort(int16_t(m_chatSessions));
    stream.WriteInt(m_chatSeconds);
}

void BCPreferences::SaveStatistics() const
{
    ZCMemoryStream stream;
    FormatStatistics(stream);
    WriteRegBinary(HKEY_CURRENT_USER, g_ownerKey, "Prefs", "Stats", stream.GetBuffer(), DWORD(stream.GetPosition()));
}

void BCPreferences::Bump(int32_t& counter, int32_t amount)
{
    // With statistics off the counter stays as it is and nothing is saved.
    if (!m_giveStats)
        return;
    counter += amount;
    SaveStatistics();
}

void BCPreferences::CountEvent(int kind)
{
    if (ValidKind(kind))
        Bump(m_stats[kind][STAT_OPENED], 1);
}

void BCPreferences::CountEventSecond(int kind)
{
    if (ValidKind(kind))
        Bump(m_stats[kind][STAT_SUCCEEDED], 1);
}

void BCPreferences::CountReceivedEvent(int kind)
{
    if (ValidKind(kind))
        Bump(m_stats[kind][STAT_RECEIVED], 1);
}

void BCPreferences::AddEventTime(int kind, time_t start)
{
    if (ValidKind(kind))
        Bump(m_stats[kind][STAT_SECONDS], int32_t(CurrentTime() - start));
}

void BCPreferences::CountChatSession() { Bump(m_chatSessions, 1); }

void BCPreferences::AddSessionTime(time_t start) { Bump(m_chatSeconds, int32_t(CurrentTime() - start)); }

// Returns whether the stored value changed. The report time starts at the first call, so
// ActivityReportDue first answers 1 on another local date.
int BCPreferences::UpdateActivityFlag(uint8_t value, int force)
{
    if (m_visibilityReportTime == 0 || force)
        m_visibilityReportTime = CurrentTime();
    if (!m_giveStats)
        value = 0;
    bool changed = m_visibility != value;
    m_visibility = value;
    return changed;
}

// Answers 1 once per date change: taking the new time makes further calls that day return 0.
int BCPreferences::ActivityReportDue()
{
    time_t now = CurrentTime();
    if (BCDateTime::SameLocalDate(now, m_visibilityReportTime))
        return 0;
    m_visibilityReportTime = now;
    return 1;
}

uint16_t BCPreferences::GetClientInfoWord() const
{
    // The low two bits hold the system. For example, kind 40 on dial-up with statistics on and
    // user type 2 gives 3 + 0x8 + 0x10 + 0x40 = 0x5B.
    uint16_t word = g_osKind == 95 ? 0 : g_osKind == 31 ? 1 : g_osKind == 35 ? 2 : 3;
    if (Connection().connectionType == CONNECTION_DIALUP)
        word |= 0x8;
    if (m_giveStats)
        word = uint16_t(word | 0x10 | (m_userType << 5));
    return word;
}
