// The registration notice's text and the initial passwords it carries.
#include "RegistrationNotice.h"
#include <gtest/gtest.h>
#include <cctype>
#include <set>

TEST(RegistrationNotice, NumberAndPasswordLinesFollowTheNotice)
{
    EXPECT_EQ(BuildRegistrationNotice("Welcome.", "1001", "aB3dE5gH"),
              "Welcome.\r\nYour Kiv Number is:   1001\r\nYour Kiv Password is: aB3dE5gH\r\n");
    EXPECT_EQ(BuildRegistrationNotice(nullptr, "1002", "x"),
              "\r\nYour Kiv Number is:   1002\r\nYour Kiv Password is: x\r\n");
}

TEST(RegistrationNotice, InitialPasswordsAreRandomLettersAndDigits)
{
    std::set<std::string> seen;
    std::set<char> symbols;
    for (int i = 0; i < 500; ++i) {
        const std::string p = MakeInitialPassword();
        ASSERT_EQ(p.size(), 8u);
        for (char c : p) {
            ASSERT_TRUE(isalnum(static_cast<unsigned char>(c))) << p;
            symbols.insert(c);
        }
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 500u);
    // 4,000 draws from 62 symbols leave none out but by a broken generator.
    EXPECT_EQ(symbols.size(), 62u);
}
