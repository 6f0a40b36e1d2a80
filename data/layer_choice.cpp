/*
 * Turns the chart's layer settings into name=value text and back, and keeps that text in a file.
 * Saving formats the state's layers and passes the lines to a replacing write. Loading joins the
 * file's lines and parses them over the layers already in the state, so a key the file lacks keeps
 * its present value.
 */
#include "data/layer_choice.h"

#include <sstream>
#include <vector>

#include "platform/runtime/file_system.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_scan.h"

namespace {

std::string OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

std::string LayersText(const ChartLayers& layers) {
  std::string text = "averages=" + OnOff(layers.averages) + "\n";
  text += "periods=" + std::to_string(layers.averagePeriods[0]) + "," +
          std::to_string(layers.averagePeriods[1]) + "\n";
  text += "volume=" + OnOff(layers.volume) + "\n";
  text += "log=" + OnOff(layers.logScale) + "\n";
  text += std::string("bars=") +
          (layers.bars == LayerBars::Week    ? "week"
           : layers.bars == LayerBars::Month ? "month"
                                             : "day") +
          "\n";
  return text;
}

void ReadLayersText(const std::string& text, ChartLayers& layers) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // With CR LF line ends getline leaves the CR, and "on\r" would match no value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    const bool on = value == "on";
    // Without this check a misspelt value would count as off.
    const bool known = on || value == "off";
    if (key == "averages" && known) layers.averages = on;
    if (key == "volume" && known) layers.volume = on;
    if (key == "log" && known) layers.logScale = on;
    if (key == "periods") ReadAveragePeriods(value, layers);
    if (key == "bars") {
      if (value == "day") layers.bars = LayerBars::Day;
      if (value == "week") layers.bars = LayerBars::Week;
      if (value == "month") layers.bars = LayerBars::Month;
    }
  }
}

bool ReadAveragePeriods(const std::string& text, ChartLayers& layers) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  // Gathered here first, so that "20,900", refused at its second number, leaves the first period
  // unchanged too.
  std::int32_t periods[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string& part = parts[i];
    // Three digits reach kLongestAverage and keep the sum below from overflowing. In "5,1,2" the
    // second part is "1,2", which fails at its comma.
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      periods[i] = periods[i] * 10 + (c - '0');
    }
    if (periods[i] < kShortestAverage || periods[i] > kLongestAverage) return false;
  }
  layers.averagePeriods[0] = periods[0];
  layers.averagePeriods[1] = periods[1];
  return true;
}

void LoadChartLayers(State& s) {
  if (!plat::fileExists(kLayersFileName)) return;
  std::string text;
  // ReadLayersText splits at these newlines.
  for (const std::string& line : plat::readAllLines(kLayersFileName)) text += line + "\n";
  ReadLayersText(text, s.Layers);
}

void SaveChartLayers(const State& s) {
  std::vector<std::string> lines;
  // The text ends in a newline, so splitting it yields no empty last line.
  std::istringstream text(LayersText(s.Layers));
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  plat::writeLinesReplacing(kLayersFileName, lines);
}

