// The screen the windows are shown on: its size, which a chart drawn
// without a display and the tests may pretend. For the event loop's thread.
#pragma once

namespace plat {

// The size of the screen in pixels (tests may replace it).
int screenWidth();
int screenHeight();
// Pretends a screen of this size (a chart drawn without a display, and
// tests); 0, 0 restores the real one.
void setScreenSize(int width, int height);
void setScreenSizeForTesting(int width, int height);  // the same, for tests

}  // namespace plat
