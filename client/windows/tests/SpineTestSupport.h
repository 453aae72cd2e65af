// What the dialog framework's tests share: the framework tests' application
// object, which records boxes and help calls, an owner signed in under a test UIN whose
// registry key is emptied around each test, and pumping until a window is
// gone.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework.h"
#include "GuiDriver.h"
#include "BCOwner.h"
#include "TestApp.h"

constexpr uint32_t TEST_OWNER_UIN = 99001;

class SpineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The value stored under the owner's "Windows" key, or -1.
    long long StoredPlacement(const char* name) const;
    void StorePlacement(const char* name, DWORD value) const;
    BCOwner owner{TEST_OWNER_UIN};
};

// Pumps until the window is gone; false if it stays.
bool PumpUntilGone(HWND hWnd);
