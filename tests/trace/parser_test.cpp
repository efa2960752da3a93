#include <gtest/gtest.h>

TEST(Placeholder, Parser) {}
