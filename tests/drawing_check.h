// The drawing check in the tests: the session fixture runs it when every test ends, and a test calls
// EXPECT_DRAWING_SOUND where a drawing is replaced or torn down before the end.
#pragma once
#include <gtest/gtest.h>

#include "drawing/check.h"

#define EXPECT_DRAWING_SOUND(d) EXPECT_EQ(::vk::checkDrawing(d), "") << "the drawing is not sound"
