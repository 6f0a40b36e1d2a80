#include "chart/chart_area.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "chart/price_rows.h"

namespace {

// Distances from the window's edges on an 800 x 600 screen.
constexpr int kGridLeft = 30;
constexpr int kGridRightMargin = 39;
constexpr int kLeftLabelX = 4;
constexpr int kRightLabelMargin = 32;
constexpr int kBaseLineMargin = 57;  // rows from the base line to the window's bottom
constexpr int kTopY = 15;
// The volume strip takes this share of the room from the axis to the top.
constexpr int kVolumeShare = 5;

// Labels up to this many characters ("999.99") fit the margins above.
constexpr std::size_t kNarrowLabel = 6;
// The chart font's advance of a digit, which no label character exceeds.
constexpr int kLabelCharWidth = 5;
// The frame's share of the window's width: the client area ends there.
constexpr int kFrameWidth = 6;
// Room between a wider label and the grid's end: half the widest bar and a
// pixel on the left, the gap of the narrow labels on the right.
constexpr int kLeftLabelGap = 4;
constexpr int kRightLabelGap = 7;
constexpr int kRightLabelEdge = 2;

// Characters of the widest label that the scale's grid can show.
std::size_t WidestLabel(const State& state) {
  return std::max(GridLabel(state.ScaleTop).size(), GridLabel(state.ScaleBottom).size());
}

}  // namespace

ChartArea ChartAreaFor(const State& state, int windowWidth, int windowHeight) {
  ChartArea area;
  area.leftLabelX = kLeftLabelX;
  const std::size_t label = WidestLabel(state);
  if (label <= kNarrowLabel) {
    area.gridLeft = kGridLeft;
    area.gridRight = windowWidth - kGridRightMargin;
    area.rightLabelX = windowWidth - kRightLabelMargin;
  } else {
    const int width = static_cast<int>(std::min<std::size_t>(label, 40)) * kLabelCharWidth;
    area.gridLeft = kLeftLabelX + width + kLeftLabelGap;
    area.rightLabelX = windowWidth - kFrameWidth - kRightLabelEdge - width;
    area.gridRight = area.rightLabelX - kRightLabelGap;
  }
  area.axisY = windowHeight - kBaseLineMargin;
  area.baseY = area.axisY - VolumeStripRoom(state, windowHeight);
  area.topY = std::min(kTopY, area.baseY - 1);
  return area;
}

ChartArea ChartAreaOf(const State& state) {
  return ChartAreaFor(state, state.ChartWindowWidth, state.ChartWindowHeight);
}

int VolumeStripRoom(const State& state, int windowHeight) {
  if (!state.Layers.volume) return 0;
  const int axis = windowHeight - kBaseLineMargin;
  return std::max(0, (axis - kTopY) / kVolumeShare);
}

int AxisRow(const State& state) {
  return state.BaseY + VolumeStripRoom(state, state.ChartWindowHeight);
}
