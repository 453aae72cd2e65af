// The texts the transfer dialogs show: byte counts, times and rates, the
// caption, the completion summary and the file-exists details, and whether
// opening a received file could run code.
#pragma once
#include <cstdint>
#include <string>

// "%d Bytes" below 1024, "%.02fM" above 1048575, else "%dK".
std::string TransferByteText(uint64_t count);
// "<done> of <total>".
std::string TransferDoneOfText(uint64_t done, uint64_t total);
// "%02d:%02d:%02d" of a number of seconds.
std::string TransferTimeText(uint64_t seconds);
// "%d B/Sec" up to 1024, else "%.01f K/Sec".
std::string TransferRateText(uint32_t bytesPerSecond);
// The time left at a rate, as a time text; empty when the rate is 0.
std::string TransferRemainingText(uint64_t total, uint64_t done, uint32_t bytesPerSecond);
// " %d/%d " of the file number and the entry count.
std::string TransferNumberText(uint32_t number, uint32_t count);
// The dialog's caption: with the percentage while minimised.
std::string TransferCaption(bool minimised, int percent, bool receiving, const char* nickname);
std::string TransferEstablishingCaption(const char* nickname);
// The completion summary (text 1024 of the completion dialog).
std::string TransferDoneSummary(uint32_t entries, uint32_t directories, uint32_t filesDone, const char* singleFile);
// "%d Bytes . Modified on " with the time as ctime gives it (" Unknown " for 0).
std::string TransferFileDetails(uint64_t size, int64_t modified);
// Name and extension of a path, then " From Other Computer".
std::string TransferIncomingName(const char* path);
// The name and extension of a path.
std::string TransferFileName(const char* path);
// A file whose opening may run code (programs, scripts, shortcuts,
// installers, registry files, and what PATHEXT lists).
bool IsRunnableFileType(const char* path);
