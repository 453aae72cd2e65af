// What files dropped on a user open, for the core's drop answers: a single
// Internet shortcut opens the send-URL dialog with its address, anything
// else the send-file dialog for the dropped paths.
#pragma once
#include <string>
#include <vector>

class BCContact;

void OpenDroppedFiles(BCContact* user, const std::vector<std::string>& paths);
