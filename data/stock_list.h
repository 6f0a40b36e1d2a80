// The stock list and the list files rebuilt from it.
//
// The stock list (StockListFileName, "Kelvanto.lst" by default) names every
// stock the user follows, one line each: the code in columns 1-5, the
// company name in columns 6-35, both padded with blanks, then ListVolume, a
// whole number after one or more blanks, which the name-keyed daily files
// use as the day's volume:
//   "BHP  BHP LIMITED                    100000"
// Names and codes are compared exactly as they stand in their columns,
// blanks and letter case included.
//
// A whole market's daily file asks for thousands of names, so the list is
// read once per pass into an index that answers every look-up from memory,
// exactly as reading the list from its first line for each name would:
// first or last match, and the same input error where that reading would
// have met a line without its ListVolume.
//
// At exit the Top 50 list (Top50FileName, "ct.lst") and watch list 1
// (WatchFileName1, "cw1.lst") are rebuilt from the back-ups of the last
// daily files of their kinds (ct.bak, cw1.bak), one line per stock found:
//   "BHP   BHP LIMITED                    ct.bak"
// A list is written to a new file that then replaces the old one, so a
// failed rebuild leaves the old list whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

// The stock list held compactly, so that a list of thousands of stocks adds
// little to a top-up's memory: each line's first 35 columns in a record of
// fixed size, and the record numbers sorted by name and by code, which a
// look-up searches by halving.
class StockListIndex {
 public:
  static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

  // The stock list as read, with no stocks.
  explicit StockListIndex(std::string_view fileName);

  // Adds the stock of the next non-blank line: its code and name fields
  // (`fields`, columns 1-35 as they stand, possibly fewer) and its
  // ListVolume, `listVolume` when the line has one; otherwise the line is
  // noted as faulty with the text that stood there (empty when missing).
  void add(std::string_view fields, std::optional<std::int32_t> listVolume,
           std::string_view faultyText);
  // Sorts the look-up tables; called once, after the last add.
  void finish();

  const std::string& fileName() const { return fileName_; }
  std::size_t size() const { return records_.size(); }
  // Columns 1-5 as read (fewer when the line is shorter).
  std::string_view code(std::size_t line) const;
  // Columns 6-35 as read.
  std::string_view name(std::size_t line) const;
  std::int32_t listVolume(std::size_t line) const { return records_[line].listVolume; }
  // The first entry whose ListVolume is missing or no whole number, and the
  // text that stood there (empty when missing); kNoLine when every entry has
  // one.
  std::size_t firstFaulty() const { return firstFaulty_; }
  const std::string& faultyText() const { return faultyText_; }

  // The entries whose name (or code) equals `key` exactly, in the order of
  // the file.
  std::span<const std::uint32_t> linesWithName(std::string_view key) const;
  std::span<const std::uint32_t> linesWithCode(std::string_view key) const;

 private:
  static constexpr std::size_t kFieldsWidth = 35;
  struct Record {
    char fields[kFieldsWidth];
    std::uint8_t length;  // of the fields as read, at most kFieldsWidth
    std::int32_t listVolume;
  };

  std::span<const std::uint32_t> linesWith(const std::vector<std::uint32_t>& sorted,
                                           std::string_view (StockListIndex::*field)(std::size_t)
                                               const,
                                           std::string_view key) const;

  std::string fileName_;
  std::vector<Record> records_;  // in the order of the file
  // Entry numbers ordered by name (by code), then by their place in the file.
  std::vector<std::uint32_t> byName_;
  std::vector<std::uint32_t> byCode_;
  std::size_t firstFaulty_ = kNoLine;
  std::string faultyText_;
};

// Reads the stock list `fileName` once. Lines that are empty or hold only
// blanks are no stocks and are passed over. Raises plat::InOutError when the
// file cannot be opened or read.
StockListIndex ReadStockListIndex(std::string_view fileName);

enum class MatchPolicy {
  kFirst,  // the first line of that name (the Top 50 file)
  kLast,   // the last line of that name (the name-block file)
};

struct StockMatch {
  bool found = false;
  std::string code = "NotF";  // the stock's code field, "NotF" when not found
  std::int32_t listVolume = 0;
};

// The stock whose name field equals `name` exactly. Raises
// plat::InOutError(invalid numeric input, naming the list) when reading the list line by line
// up to the answer would meet an entry without ListVolume: for kFirst an
// entry up to and including the first match (any entry when there is no
// match), for kLast any entry.
StockMatch LookUpStockByName(const StockListIndex& index, std::string_view name,
                             MatchPolicy policy);

// A list file line: code, a blank, the name padded to 30, a blank, `source`.
std::string FormatListFileLine(std::string_view code, std::string_view name,
                               std::string_view source);

// Rebuilds the Top 50 list Top50FileName from its back-up (the same name with
// the extension ".bak"): for each back-up line, with its leading blanks and
// control characters removed, the name before its figures (FindNameEnd,
// padded to 30) gives one list line per stock list line of that name. A
// back-up line without figures gives none. Without a back-up the list is
// left empty. The stock list is "Kelvanto" followed by ListExt. Raises
// plat::InOutError when the stock list cannot be read; the old list is then
// kept.
void RebuildTop50List(State& s);

// Rebuilds the watch list `listFileName` from its back-up (the extension
// ".bak"): each back-up line of at most 6 characters, once its leading blanks
// and control characters are removed and it is padded to 5, gives one list
// line per stock list line of that code, in the order of the back-up. Without
// a back-up the list keeps its lines. Raises as RebuildTop50List.
void RebuildWatchList(State& s, const std::string& listFileName);
