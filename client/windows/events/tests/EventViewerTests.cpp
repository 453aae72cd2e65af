#include <gtest/gtest.h>
TEST(EventViewer, Placeholder) {}
