// Where the service host finds Hubrin.exe: in the server's folder named by
// its "App Paths" entry when that is set, else beside the host itself.
#pragma once
#include <string>

struct BCServerProgram {
    std::string path;      // the program
    std::string directory; // its folder, the server's current directory
};

// The host's own folder, without a closing backslash.
std::string GetHostDirectory();
BCServerProgram FindServerProgram(const std::string& hostDirectory);
