// The one way a downloaded patch is started: the file's own bytes, held
// against writers, must carry the digest that was set apart from the
// download (DefaultPrefs "Patch Digest") before the shell opens it.
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

// Whether a downloaded file's digest is the one set at installation
// (64 hex digits); a missing or malformed setting matches nothing, so
// nothing is ever run unchecked.
bool MatchesPatchDigest(const std::string& digest);

// A SHA-256 sum as 64 lowercase hex digits.
std::string DigestText(const unsigned char* sum);

enum class BCPatchRun {
    Started,    // the shell opened the file
    Refused,    // its digest is not the one set apart, or it is unreadable
    NotStarted, // the digest matched, the shell could not open it
};

// Opens the file so that nobody can change or remove it, takes its digest
// and, only when that is the digest the download reported and the one set
// apart, opens it with the shell ("open", a normal window) while it is
// still held.
BCPatchRun RunCheckedPatch(HWND window, const std::string& path, const std::string& reportedDigest);
