// The countdown of seconds.
#include "zq/ui/uireconnect/uicountdown.h"


#include <gtest/gtest.h>


namespace {

TEST(Countdown, CountsWholeSecondsTowardsZero) {
    UiCountdown c;
    c.Set(-10);
    EXPECT_EQ(c.GetSeconds(), -10);
    EXPECT_FALSE(c.Advance(0.5f)); // -9.5 is still -10 rounded down
    EXPECT_TRUE(c.Advance(0.5f));
    EXPECT_EQ(c.GetSeconds(), -9);
    EXPECT_TRUE(c.Advance(9.25f));
    EXPECT_EQ(c.GetSeconds(), 0);
}

} // namespace
