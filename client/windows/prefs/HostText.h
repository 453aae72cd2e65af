// Server and proxy host names as typed: one word of printable characters,
// since they go into the registry and the connect orders as they are.
#pragma once

class CWnd;

// True for an acceptable host; otherwise shows the refusal over the window.
bool CheckHostText(const char* host, CWnd* window);
