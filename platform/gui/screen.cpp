/*
 * Gives a pretended screen size where one is set and otherwise asks Qt's primary screen anew at
 * each call, 0 when there is none.
 */
#include "platform/gui/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace plat {

namespace {

// A pretended size, 0 for none.
int testScreenWidth = 0;
int testScreenHeight = 0;

}  // namespace

int screenWidth() {
  // Each dimension is tested alone: after (800, 0) the width is pretended and the height real.
  if (testScreenWidth > 0) return testScreenWidth;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size().width() : 0;
}

int screenHeight() {
  if (testScreenHeight > 0) return testScreenHeight;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size().height() : 0;
}

void setScreenSize(int width, int height) {
  testScreenWidth = width;
  testScreenHeight = height;
}

void setScreenSizeForTesting(int width, int height) { setScreenSize(width, height); }

}  // namespace plat
