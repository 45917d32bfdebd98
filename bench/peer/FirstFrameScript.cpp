/*
 * Converts a FrameScript to its text form and back. WriteScript puts the pictures ahead of the
 * items, and ReadScript relies on that, since a triangle line may only name a picture already
 * read. Reading goes line by line through a Cursor whose `ok` flag collects field errors, so the
 * parsing code can read on and test once at the end of the line. The first bad line stops the
 * reading, and `out` then holds what came before it.
 */
#include "FirstFrameScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace peer {

namespace {

// One call's result must stay below 96 characters, because `n` is the full formatted length. A
// vertex, the longest piece, needs at most 80; paths and texts have no such limit and are appended
// to the string directly.
void Append(std::string& out, const char* format, auto... values) {
  char buffer[96];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  out.append(buffer, static_cast<size_t>(n));
}

// Reads the whitespace-separated fields of one line.
struct Cursor {
  const char* p;
  const char* end;
  bool ok = true;

  void Space() {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  }
  std::string_view Word() {
    Space();
    const char* from = p;
    while (p < end && *p != ' ' && *p != '\t') ++p;
    if (p == from) ok = false;
    return {from, static_cast<size_t>(p - from)};
  }
  // strtol skips newlines as blanks and could take a missing field from the next line. Ending
  // beyond `end` reveals this, and `p` is pulled back so it never leaves the line.
  long Int() {
    Space();
    char* after = nullptr;
    const long v = std::strtol(p, &after, 10);
    if (after == p || after > end) ok = false;
    p = after > end ? end : after;
    return v;
  }
  float Float() {
    Space();
    char* after = nullptr;
    const float v = std::strtof(p, &after);
    if (after == p || after > end) ok = false;
    p = after > end ? end : after;
    return v;
  }
  // An out-of-range value such as 300 is still cast, but the cleared flag makes ReadScript refuse
  // the line.
  uint8_t Byte() {
    const long v = Int();
    if (v < 0 || v > 255) ok = false;
    return static_cast<uint8_t>(v);
  }
};

}  // namespace

std::string WriteScript(const FrameScript& s) {
  std::string out;
  Append(out, "frame %d %d %d %d %d %d\n", s.width, s.height, s.background[0], s.background[1], s.background[2],
         s.background[3]);
  out += "font " + s.font + "\n";
  for (const std::string& p : s.pictures) out += "picture " + p + "\n";
  for (const ScriptItem& item : s.items) {
    if (item.kind == ScriptItem::Kind::Text) {
      Append(out, "text %d %d %d %d %d %d %d ", item.pixelSize, item.left, item.top, item.rgba[0], item.rgba[1],
             item.rgba[2], item.rgba[3]);
      out += item.text + "\n";
      continue;
    }
    Append(out, "tri %d ", item.picture);
    if (item.clipped)
      Append(out, "%d,%d,%d,%d", item.clip[0], item.clip[1], item.clip[2], item.clip[3]);
    else
      out += "-";
    Append(out, " %zu %zu", item.vertices.size(), item.indices.size());
    // Nine significant digits are enough for a float to read back as exactly the same value.
    for (const ScriptVertex& v : item.vertices)
      Append(out, " %.9g %.9g %d %d %d %d %.9g %.9g", v.x, v.y, v.r, v.g, v.b, v.a, v.u, v.v);
    for (int i : item.indices) Append(out, " %d", i);
    out += "\n";
  }
  return out;
}

bool ReadScript(std::string_view text, FrameScript& out, std::string& error) {
  out = {};
  const std::string copy(text);  // strtol and strtof stop at the terminating zero
  const char* p = copy.c_str();
  const char* const end = p + copy.size();
  for (int line = 1; p < end; ++line) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    // The last line may lack its newline; `p` then steps past `end` and the loop stops.
    if (!eol) eol = end;
    if (eol == p) {
      p = eol + 1;
      continue;
    }
    Cursor c{p, eol};
    const std::string_view what = c.Word();
    if (what == "frame") {
      out.width = static_cast<int>(c.Int());
      out.height = static_cast<int>(c.Int());
      for (uint8_t& b : out.background) b = c.Byte();
    } else if (what == "font" || what == "picture") {
      const std::string_view path = c.Word();
      (what == "font" ? out.font : out.pictures.emplace_back()) = std::string(path);
    } else if (what == "text") {
      ScriptItem item;
      item.kind = ScriptItem::Kind::Text;
      item.pixelSize = static_cast<int>(c.Int());
      item.left = static_cast<int>(c.Int());
      item.top = static_cast<int>(c.Int());
      for (uint8_t& b : item.rgba) b = c.Byte();
      // Skips just the one separating space, so a text's own leading blanks survive.
      if (c.p < eol && *c.p == ' ') ++c.p;
      item.text.assign(c.p, eol);
      out.items.push_back(std::move(item));
    } else if (what == "tri") {
      ScriptItem item;
      item.picture = static_cast<int>(c.Int());
      // Only the upper bound is tested, as a negative number means untextured.
      if (item.picture >= static_cast<int>(out.pictures.size())) c.ok = false;
      const std::string_view clip = c.Word();
      if (clip != "-") {
        // The clip is written without spaces so that it forms one word; all four numbers must be
        // there.
        item.clipped = std::sscanf(std::string(clip).c_str(), "%d,%d,%d,%d", &item.clip[0], &item.clip[1],
                                   &item.clip[2], &item.clip[3]) == 4;
        c.ok = c.ok && item.clipped;
      }
      const long vertices = c.Int(), indices = c.Int();
      // The counts are limited to 1048576 vertices and 4194304 indices before anything is stored,
      // and both loops stop at the first bad field.
      if (vertices < 0 || indices < 0 || vertices > 1 << 20 || indices > 1 << 22) c.ok = false;
      for (long i = 0; c.ok && i < vertices; ++i) {
        ScriptVertex& v = item.vertices.emplace_back();
        v.x = c.Float();
        v.y = c.Float();
        v.r = c.Byte();
        v.g = c.Byte();
        v.b = c.Byte();
        v.a = c.Byte();
        v.u = c.Float();
        v.v = c.Float();
      }
      for (long i = 0; c.ok && i < indices; ++i) {
        const long index = c.Int();
        // Each index must name a vertex of this item, because drawing uses it to look into the
        // vertex array.
        if (index < 0 || index >= vertices) c.ok = false;
        item.indices.push_back(static_cast<int>(index));
      }
      out.items.push_back(std::move(item));
    } else if (!what.empty()) {
      // A line of blanks alone is refused too, since Word has already cleared `ok`; a truly empty
      // line was skipped above.
      c.ok = false;
    }
    if (!c.ok) {
      error = "line " + std::to_string(line) + ": not a frame script line";
      return false;
    }
    p = eol + 1;
  }
  return true;
}

}  // namespace peer
