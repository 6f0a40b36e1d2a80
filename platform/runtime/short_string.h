// A text of limited capacity: assigning a longer value keeps its first N
// characters, like the original platform's short strings.
//
// Threads: a value like std::string: one thread changes one at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

template <std::size_t N>
class ShortString {
 public:
  ShortString() = default;
  ShortString(std::string_view text) { assign(text); }  // NOLINT: implicit like the original
  ShortString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  ShortString& operator=(const std::string& text) { return *this = std::string_view(text); }
  ShortString& operator=(const char* text) { return *this = std::string_view(text); }

  static constexpr std::size_t capacity() { return N; }
  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](std::size_t i) const { return text_[i]; }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.text_ == b; }
  friend std::string operator+(const ShortString& a, std::string_view b) { return a.text_ + std::string(b); }
  friend std::string operator+(std::string_view a, const ShortString& b) { return std::string(a) + b.text_; }

 private:
  void assign(std::string_view text) {
    // A reader going through thousands of lines assigns full-length texts
    // (a 16-character head) again and again: copied over the old one at a
    // length known here.
    const char* const own = text_.data();
    const std::less_equal<const char*> notAfter;
    if (text.size() >= N && text_.size() == N &&
        (notAfter(text.data() + N, own) || notAfter(own + N, text.data()))) {
      std::memcpy(text_.data(), text.data(), N);
      return;
    }
    text_.assign(text.substr(0, N));
  }
  std::string text_;
};

}  // namespace plat
