// Installs the core's answers behind the windows' seams (menus, lists,
// drop targets, small dialogs) and puts the base answers back at exit.
#pragma once

void InstallWindowFacts();
void RemoveWindowFacts();
