#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"

#include <gtest/gtest.h>

TEST(GrDevice, Placeholder) {
}
