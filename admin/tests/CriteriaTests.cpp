// The search criteria's checks and their terms, and a search built from
// them through the worker.
#include "BCSearchCriteria.h"
#include <gtest/gtest.h>

TEST(SearchCriteria, TypedValuesAreChecked)
{
    struct Case {
        uint16_t field;
        const char* value;
        const char* problem;
    };
    const std::string quotes(60, '\'');
    const Case cases[] = {
        {5, "0", "The field Age is out of range (1-999)"},
        {5, "1000", "The field Age is out of range (1-999)"},
        {5, "999", ""},
        {5, "4a", "The field Age is not a valid integer number"},
        {0, "1000", "The field UIN is out of range (1001-2147483646)"},
        {0, "99999999999999999999", "The field UIN is out of range (1001-2147483646)"},
        {1, "", "The Search field is empty. Please enter requested search details."},
        {4, quotes.c_str(), ""},
        {8, nullptr, ""}, // a country comes from its list
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCriterionValue(c.field, c.value), c.problem) << c.field << " " << (c.value ? c.value : "null");
}

TEST(SearchCriteria, TermsFollowTheCriteriaAndAMissingValueIsRefused)
{
    BCSearchCriteria nick;
    nick.field = 1;
    nick.op = 0;
    nick.text = "Rock'n Roll";
    nick.hasText = true;
    BCSearchCriteria department;
    department.field = 11;
    department.joiner = 1;
    department.op = 0; // numbers and codes compare with "Is" only
    department.number = 3;
    std::string reason;
    std::unique_ptr<BCUserSearch> search(BuildUserSearch({nick, department}, &reason));
    ASSERT_TRUE(search) << reason;
    ASSERT_EQ(search->terms.size(), 2u);
    EXPECT_EQ(search->terms[0].column, 1);
    EXPECT_EQ(search->terms[0].op, 0);
    EXPECT_EQ(search->terms[0].text, "Rock'n Roll");
    EXPECT_EQ(search->terms[1].join, BC_SEARCH_AND);
    EXPECT_EQ(search->terms[1].op, 2);
    EXPECT_EQ(search->terms[1].number, 3);

    // The page's first criterion before the dialog was ever closed with OK.
    EXPECT_EQ(BuildUserSearch({BCSearchCriteria()}, &reason), nullptr);
    EXPECT_EQ(reason, "The Search field is empty. Please enter requested search details.");
    EXPECT_EQ(BuildUserSearch({}, &reason), nullptr);
}
