// Texts of the transfer dialogs.
#include "TransferTexts.h"
#include <windows.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

// Turns the numbers, times and paths of a file transfer into the short strings its dialogs show,
// and judges by extension whether a file can be run. The functions build on one another: sizes,
// times and bare file names each have one helper that the longer texts reuse. Formatted pieces
// pass through this printf-style function, whose 512-byte buffer cuts a piece after 511
// characters. No state is kept between calls.
static std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Whole kilobytes are cut, not rounded: 1023 gives "1023 Bytes", 1536 gives "1K", and 1048576 is
// the first to read "1.00M".
std::string TransferByteText(uint64_t count)
{
    if (count < 1024)
        return Format("%d Bytes", int(count));
    if (count > 1048575)
        return Format("%.02fM", double(count) / 1048576.0);
    return Format("%dK", int(count / 1024));
}

std::string TransferDoneOfText(uint64_t done, uint64_t total)
{
    return Format("%s of ", TransferByteText(done).c_str()) + TransferByteText(total);
}

std::string TransferTimeText(uint64_t seconds)
{
    // Hours are not wrapped into days: 3725 seconds give "01:02:05" and 90000 give "25:00:00".
    return Format("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

std::string TransferRateText(uint32_t rate)
{
    // Here 1024 itself still counts as bytes, "1024 B/Sec"; 1536 gives "1.5 K/Sec".
    if (rate <= 1024)
        return Format("%d B/Sec", int(rate));
    return Format("%.01f K/Sec", double(rate) / 1024.0);
}

std::string TransferRemainingText(uint64_t total, uint64_t done, uint32_t rate)
{
    // A rate of 0 means no sample is ready; the empty text also keeps the division below from
    // dividing by zero.
    if (!rate)
        return std::string();
    // Bytes done beyond the total count as nothing left, since the unsigned difference would wrap.
    // With 10000 in total, 4000 done and a rate of 1000 the text is "00:00:06".
    return TransferTimeText((total > done ? total - done : 0) / rate);
}

std::string TransferNumberText(uint32_t number, uint32_t count) { return Format(" %d/%d ", int(number), int(count)); }

std::string TransferCaption(bool minimised, int percent, bool receiving, const char* nickname)
{
    const char* nick = nickname ? nickname : "";
    if (minimised)
        return Format("%d%% %s %s", percent, receiving ? "Rcvd from" : "Sent to", nick);
    // Both formats take exactly one string, so the single argument fits either choice.
    return Format(receiving ? "Kiv - Receiving files from %s" : "Kiv - Sending files to %s", nick);
}

std::string TransferEstablishingCaption(const char* nickname)
{
    return Format("Establishing Cargoway Session To %s", nickname ? nickname : "");
}

std::string TransferFileName(const char* path)
{
    if (!path)
        return std::string();
    const char* cut = path + strlen(path);
    // Walks back from the end to just behind the last separator. The colon counts as one, so
    // "C:a.txt" gives "a.txt"; a path ending in a separator gives an empty name.
    while (cut > path && cut[-1] != '\\' && cut[-1] != '/' && cut[-1] != ':')
        --cut;
    return cut;
}

std::string TransferDoneSummary(uint32_t entries, uint32_t directories, uint32_t filesDone, const char* singleFile)
{
    // The entry count includes the directories. With 5 entries, 2 directories and 2 files done,
    // the text is "2 directories, 3 files ( 1 Files skipped )".
    uint32_t files = entries > directories ? entries - directories : 0;
    if (files == 1 && singleFile && *singleFile) {
        std::string text = TransferFileName(singleFile);
        if (filesDone < 1)
            text += " ( 1 File skipped )";
        return text;
    }
    std::string text;
    if (directories > 1)
        text = Format("%d directories, %d files", int(directories), int(files));
    else if (directories == 1)
        text = Format("%d directory, %d files", int(directories), int(files));
    else
        text = Format("%d files", int(files));
    if (filesDone < files)
        text += Format(" ( %d Files skipped )", int(files - filesDone));
    return text;
}

std::string TransferFileDetails(uint64_t size, int64_t modified)
{
    std::string text = Format("%d Bytes . Modified on ", int(size));
    if (modified == 0)
        return text + " Unknown ";
    time_t t = time_t(modified);
    const char* when = ctime(&t);
    // ctime may return null for a time it can't represent.
    if (!when)
        return text + " Unknown ";
    std::string stamp = when;
    // The text from ctime ends in a line feed, which would break the line in the dialog.
    while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == '\r'))
        stamp.pop_back();
    return text + stamp;
}

std::string TransferIncomingName(const char* path) { return TransferFileName(path) + " From Other Computer"; }

bool IsRunnableFileType(const char* path)
{
    std::string name = TransferFileName(path);
    // Only the last dot of the bare file name counts, so a dot in a directory is ignored and
    // "a.txt.exe" gives ".EXE".
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    for (char& c : extension)
        c = char(toupper((unsigned char)c));
    static const char* always[] = {".EXE", ".COM", ".BAT", ".CMD", ".PIF", ".SCR", ".LNK", ".URL",      ".HTA",
                                   ".JS",  ".JSE", ".VBS", ".VBE", ".WSF", ".WSH", ".MSI", ".MSP",      ".MST",
                                   ".REG", ".CPL", ".INF", ".PS1", ".JAR", ".SCF", ".CHM", ".APPREF-MS"};
    for (const char* e : always)
        if (extension == e)
            return true;
    char pathExt[1024];
    DWORD n = GetEnvironmentVariableA("PATHEXT", pathExt, sizeof(pathExt));
    // A result as large as the buffer means the variable did not fit; then, as when it is unset,
    // only the fixed list decides.
    if (n == 0 || n >= sizeof(pathExt))
        return false;
    std::string list = pathExt;
    for (char& c : list)
        c = char(toupper((unsigned char)c));
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        // Compares the whole entry between two semicolons, so ".CO" does not match ".COM". The
        // extension holds at least its dot, so an empty entry never matches.
        if (list.compare(start, end - start, extension) == 0)
            return true;
        start = end + 1;
    }
    return false;
}
