#include "data/stock_code.h"

#include "data/daily_line.h"

bool IsSafeStockCode(std::string_view code) {
  const std::string_view trimmed = TrimBlanks(code);
  if (trimmed.empty() || trimmed.find("..") != std::string_view::npos) return false;
  // A leading dot hides the stock file from every list ("." names the
  // folder itself); a blank inside makes a name no code has.
  if (trimmed.front() == '.' || trimmed.find(' ') != std::string_view::npos) return false;
  for (const char c : code) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < ' ' || b == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}
