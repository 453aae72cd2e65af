// The owner's usage counters for chats: sessions and their time.
#pragma once
#include <cstdint>

void CountChatStarted();
// Seconds since start (the clock's) go into the owner's chat time.
void AddChatTime(int64_t start);
