// The file of the chart's chosen layers in the working folder, and the
// periods of the moving averages as the file and the command line write
// them ("20,50"). The file holds one "name=value" line a layer:
//   averages=on|off   periods=A,B   volume=on|off   log=on|off
//   bars=day|week|month
// A line that does not read leaves its layer as it was.
//
// Plain routines; the file is read and written on the GUI thread only.
#pragma once

#include <string>

#include "state/state.h"

// The file of the chosen layers, in the working folder.
inline constexpr const char* kLayersFileName = "Kelvanto.lay";

// The periods a moving average may take.
inline constexpr int kShortestAverage = 2;
inline constexpr int kLongestAverage = 500;

// Reads the chosen layers from kLayersFileName; a missing file, or a line
// that does not read, leaves those layers off.
void LoadChartLayers(State& state);

// Writes the chosen layers to kLayersFileName, replacing the file only once
// the new one is whole. Raises plat::InOutError when it can't be written.
void SaveChartLayers(const State& state);

// The layers as the file's lines, and back; what does not read is left as
// it was in `layers`.
std::string LayersText(const ChartLayers& layers);
void ReadLayersText(const std::string& text, ChartLayers& layers);

// Two periods of the averages ("20,50"), each from kShortestAverage to
// kLongestAverage; false (and `layers` unchanged) for anything else.
bool ReadAveragePeriods(const std::string& text, ChartLayers& layers);

