// The chat log (every finished line as it comes) and the saved transcript.
#include "BCChatRoom.h"
#include <ctime>

namespace {

constexpr const char* kRule = "--------------------------------------";

// asctime's form, which ends in a line feed.
const char* LocalTimeText()
{
    const time_t now = time(nullptr);
    const tm* local = localtime(&now);
    return local ? asctime(local) : "\n";
}

bool WriteLine(FILE* file, const BCChatLine& line)
{
    return fprintf(file, "<%s> %s\n", line.nick.c_str(), line.text.c_str()) >= 0;
}

} // namespace

void BCChatRoom::SetLogging(bool on, const char* fileName)
{
    if (m_log) {
        // Off (or a new file): the trailer ends the old one.
        fprintf(m_log, "\n%s          Kiv Chat Log file     \n Ended on %s%s\n", kRule, LocalTimeText(), kRule);
        fclose(m_log);
        m_log = nullptr;
    }
    if (!on)
        return;
    if (fileName && m_logFileName != fileName)
        m_logFileName = fileName;
    m_log = fopen(m_logFileName.c_str(), "w");
    if (!m_log)
        return;
    if (fprintf(m_log, "%s\n         Kiv Chat Log File\n Started on %s\n%s\n", kRule, LocalTimeText(), kRule) < 0
        || fflush(m_log) != 0) {
        fclose(m_log);
        m_log = nullptr;
    }
}

void BCChatRoom::WriteLogLine(const BCChatLine& line)
{
    if (!m_log)
        return;
    if (!WriteLine(m_log, line) || fflush(m_log) != 0) {
        fclose(m_log); // logging stops silently
        m_log = nullptr;
    }
}

bool BCChatRoom::SaveBuffer(const char* path)
{
    FILE* file = fopen(path, "w");
    if (!file)
        return false;
    m_saveFileName = path;
    bool ok =
        fprintf(file, "%s\n       Kiv Chat Save file     \n Started on %s\n%s\n", kRule, LocalTimeText(), kRule) >= 0;
    for (size_t i = 0; ok && i < m_transcript.size(); ++i)
        ok = WriteLine(file, m_transcript[i]);
    if (ok)
        fprintf(file, "%s\n", kRule);
    fclose(file);
    return true;
}
