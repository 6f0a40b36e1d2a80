#include "chart/chart_area.h"

namespace {

// Distances from the window's edges on an 800 x 600 screen.
constexpr int kGridLeft = 30;
constexpr int kGridRightMargin = 39;
constexpr int kLeftLabelX = 4;
constexpr int kRightLabelMargin = 32;
constexpr int kBaseY = 515;

}  // namespace

ChartArea ChartAreaFor(const State&, int windowWidth, int) {
  ChartArea area;
  area.gridLeft = kGridLeft;
  area.gridRight = windowWidth - kGridRightMargin;
  area.leftLabelX = kLeftLabelX;
  area.rightLabelX = windowWidth - kRightLabelMargin;
  area.baseY = kBaseY;
  return area;
}
