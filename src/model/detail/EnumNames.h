#pragma once
// Name tables for the step model's enumerations: level content may write a value by name or
// by number.

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

namespace lumora::detail {

template <class E, size_t N>
std::string_view NameOf(const std::pair<E, std::string_view> (&table)[N], E value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return {};
}

template <class E, size_t N>
bool ParseName(const std::pair<E, std::string_view> (&table)[N], std::string_view text, E& out) {
  for (const auto& [v, name] : table)
    if (name == text) {
      out = v;
      return true;
    }
  int32_t number = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, number);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  for (const auto& [v, name] : table)
    if (static_cast<int32_t>(v) == number) {
      out = v;
      return true;
    }
  return false;
}

}  // namespace lumora::detail
