// Installation data that the client looks up in the registry: its data
// folders, program paths and the sound scheme's files.
#pragma once

// Each fills the buffer and returns it, or returns null when the value is missing.
char* ReadUinDir(char* buffer, int size);
char* ReadDatabaseDir(char* buffer, int size);
char* ReadProgramFilesDir(char* buffer, int size);
char* ReadAppPath(char* buffer, int size);
char* ReadAgentPath(char* buffer, int size);
char* ReadInstallPath(char* buffer, int size);

// Plays the file of the event in the program's sound scheme, if it has one.
void PlayEventSound(const char* eventName);
