// The save file's graph as JSON, both ways, for people who look into or hand-edit a save.
//
// What it guarantees:
// - ToCanonicalJson prints one exact text for a graph, the text the reference BinaryFormatter
//   tool's `read` prints, so two dumps compare with cmp: `{"stages":[`, one stage object per
//   line, `],"typeMap":N,"isSetupRemoteConfig":B}` and a newline; stage keys in a fixed order
//   (SaveData's fields, then StageData's); enumerations as integers; no spaces; strings as
//   UTF-8 with only `"`, `\`, and characters below 0x20 escaped.
// - FromJson takes any JSON of that shape (keys in any order, missing keys keep the record's
//   defaults, unknown keys ignored) and refuses anything else with one message naming the JSON
//   pointer of the bad place ("/stages/3/level: expected an integer").

#include <simdjson.h>

#include <cstdio>

#include "data/GameDataFormat.h"
#include "data/Utf8Text.h"

namespace lumora {
namespace {

void JsonString(std::string& out, const std::string& raw) {
  // The reader hands out valid UTF-8 only; a graph made elsewhere is printed as .NET would read it.
  std::string decoded;
  const std::string& s = IsValidUtf8(raw) ? raw : (decoded = DecodeUtf8AsDotNet(raw));
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void JsonOptString(std::string& out, const std::optional<std::string>& s) {
  if (s) JsonString(out, *s);
  else out += "null";
}

}  // namespace

std::string GameDataFormat::ToCanonicalJson(const GameData& data) {
  std::string out = "{\"stages\":[";
  bool first = true;
  for (const auto& sp : data.stages) {
    out += first ? "\n" : ",\n";
    first = false;
    if (!sp) {
      out += "null";
      continue;
    }
    const StageData& s = *sp;
    auto num = [&](const char* key, int64_t v) { out += ",\""; out += key; out += "\":"; out += std::to_string(v); };
    auto boolean = [&](const char* key, bool v) { out += ",\""; out += key; out += "\":"; out += v ? "true" : "false"; };
    auto str = [&](const char* key, const std::string& v) { out += ",\""; out += key; out += "\":"; JsonString(out, v); };
    out += "{\"name\":";
    JsonString(out, s.name);
    str("id", s.id);
    str("idThumb", s.idThumb);
    num("index", s.index);
    str("description", s.description);
    num("unlockType", static_cast<int32_t>(s.unlockType));
    num("unlockPrice", s.unlockPrice);
    boolean("isUnlocked", s.isUnlocked);
    boolean("isSelected", s.isSelected);
    num("count", s.count);
    num("countHit", s.countHit);
    num("unlockPay", s.unlockPay);
    num("level", s.level);
    num("successCount", s.successCount);
    out += ",\"background\":";
    JsonOptString(out, s.background);
    out += ",\"saveStep\":";
    if (!s.saveStep) {
      out += "null";
    } else {
      out += '[';
      for (size_t i = 0; i < s.saveStep->size(); ++i) {
        const auto& step = (*s.saveStep)[i];
        if (i) out += ',';
        out += "{\"index\":" + std::to_string(step.index) + ",\"step\":" + std::to_string(step.step) + "}";
      }
      out += ']';
    }
    out += '}';
  }
  if (!first) out += "\n";
  out += "],\"typeMap\":" + std::to_string(data.typeMap) + ",\"isSetupRemoteConfig\":" +
         (data.isSetupRemoteConfig ? "true" : "false") + "}\n";
  return out;
}

namespace {

namespace sj = simdjson::ondemand;

// Reads the JSON in one pass straight into the graph (no document tree), naming the JSON
// pointer of the first bad place. The outer levels (the root object and the stage list) are
// walked here; each stage, and each other value of the root, is handed to simdjson on its own,
// so the parser's index never holds more than one stage: memory is the text and the graph.
class JsonGraphReader {
 public:
  // `text` may be read up to `readable` bytes (at least its size + SIMDJSON_PADDING).
  std::optional<GameData> Run(std::string_view text, size_t readable) {
    begin_ = text.data();
    end_ = text.data() + text.size();
    limit_ = text.data() + readable;
    p_ = begin_;
    GameData data;
    Blanks();
    if (p_ == end_) return Broken("", simdjson::EMPTY), std::nullopt;
    if (*p_ != '{') {
      const char* start = p_;
      if (!Skip()) return std::nullopt;
      sj::document doc;
      if (!Open(start, p_, "", doc) || !Scalar(doc, "")) return std::nullopt;
      return Fail("", "expected an object"), std::nullopt;
    }
    ++p_;
    if (!Members(
            "", [&](std::string_view key, const char* start) {
              if (key == "stages") return Stages(data);
              if (!Skip()) return false;
              if (key != "typeMap" && key != "isSetupRemoteConfig") return Validate(start, "/" + std::string(key));
              sj::document doc;
              if (!Open(start, p_, "/" + std::string(key), doc)) return false;
              return key == "typeMap" ? Int(doc, "", key, data.typeMap) : Bool(doc, "", key, data.isSetupRemoteConfig);
            }))
      return std::nullopt;
    Blanks();
    if (p_ != end_) return Fail("", "not valid JSON: text after the end"), std::nullopt;
    return data;
  }

  std::string error;

 private:
  // ------------------------------------------------ the outer levels
  void Blanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // Moves past one value of any kind (strings, nesting), without judging what is inside.
  bool Skip() {
    if (p_ == end_) return Broken("", simdjson::INCOMPLETE_ARRAY_OR_OBJECT);
    if (*p_ == '"') return SkipString();
    if (*p_ == '{' || *p_ == '[') {
      size_t depth = 0;
      while (p_ < end_) {
        const char c = *p_;
        if (c == '"') {
          if (!SkipString()) return false;
          continue;
        }
        ++p_;
        if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) return true;
      }
      return Broken("", simdjson::INCOMPLETE_ARRAY_OR_OBJECT);
    }
    const char* start = p_;
    while (p_ < end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && *p_ != ' ' && *p_ != '\n' && *p_ != '\r' &&
           *p_ != '\t')
      ++p_;
    return p_ != start || Broken("", simdjson::TAPE_ERROR);
  }
  bool SkipString() {
    for (++p_; p_ < end_; ++p_) {
      if (*p_ == '\\') {
        ++p_;
      } else if (*p_ == '"') {
        ++p_;
        return true;
      }
    }
    return Broken("", simdjson::UNCLOSED_STRING);
  }
  // The members of the object whose `{` is behind p_: member(key, start of its value), which
  // must move p_ past the value.
  template <class Member>
  bool Members(const std::string& where, Member&& member) {
    Blanks();
    if (p_ < end_ && *p_ == '}') return ++p_, true;
    for (;;) {
      Blanks();
      const char* keyStart = p_;
      if (p_ == end_ || *p_ != '"' || !SkipString()) return Broken(where, simdjson::TAPE_ERROR);
      std::string_view key(keyStart + 1, static_cast<size_t>(p_ - keyStart - 2));
      std::string unescaped;
      if (key.find('\\') != std::string_view::npos) {  // a key written with escapes: simdjson reads it
        sj::document doc;
        std::string_view k;
        if (!Open(keyStart, p_, where, doc)) return false;
        if (const auto e = doc.get_string().get(k)) return Broken(where, e);
        key = unescaped.assign(k);
      }
      Blanks();
      if (p_ == end_ || *p_ != ':') return Broken(where, simdjson::TAPE_ERROR);
      ++p_;
      Blanks();
      if (!member(key, p_)) return false;
      Blanks();
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      if (p_ < end_ && *p_ == '}') return ++p_, true;
      return Broken(where, simdjson::TAPE_ERROR);
    }
  }

  bool Stages(GameData& data) {
    if (p_ < end_ && *p_ == 'n') {  // null: no stages
      const char* start = p_;
      if (!Skip()) return false;
      sj::document doc;
      bool isNull;
      return Open(start, p_, "/stages", doc) && Null(doc, "/stages", isNull);
    }
    if (p_ == end_ || *p_ != '[') {
      const char* start = p_;
      if (!Skip()) return false;
      sj::document doc;
      return Open(start, p_, "/stages", doc) && Scalar(doc, "/stages") && Fail("/stages", "expected an array");
    }
    ++p_;
    data.stages.clear();  // a key given twice: the last one counts, as in any JSON reader
    Blanks();
    if (p_ < end_ && *p_ == ']') return ++p_, true;
    for (size_t i = 0;; ++i) {
      Blanks();
      const char* start = p_;
      if (!Skip()) return false;
      const std::string where = "/stages/" + std::to_string(i);
      sj::document doc;
      if (!Open(start, p_, where, doc)) return false;
      if (!StageDocument(doc, where, data)) return false;
      Blanks();
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      if (p_ < end_ && *p_ == ']') return ++p_, true;
      return Broken("/stages", simdjson::TAPE_ERROR);
    }
  }

  // simdjson on the one value in [start, end): the text after it stands in for the padding.
  bool Open(const char* start, const char* end, const std::string& where, sj::document& doc) {
    const auto length = static_cast<size_t>(end - start);
    if (const auto e = parser_.iterate(simdjson::padded_string_view(start, length, static_cast<size_t>(limit_ - start)))
                           .get(doc))
      return Broken(where, e);
    return true;
  }
  // Whether a value that is not the object or array wanted is at least JSON (an atom such as
  // "nul" or "tru" is not), so the message says which of the two is wrong.
  bool Scalar(sj::document& doc, const std::string& where) {
    sj::json_type type{};  // set by Type() whenever it returns true
    if (const auto e = doc.type().get(type)) return Broken(where, e);
    bool b;
    double d;
    std::string_view text;
    simdjson::error_code e = simdjson::SUCCESS;
    switch (type) {
      case sj::json_type::null: return Null(doc, where, b);
      case sj::json_type::boolean: e = doc.get_bool().get(b); break;
      case sj::json_type::number: e = doc.get_double().get(d); break;
      case sj::json_type::string: e = doc.get_string().get(text); break;
      default: break;
    }
    return !e || Broken(where, e);
  }
  // A value the game does not read must still be JSON.
  bool Validate(const char* start, const std::string& where) {
    sj::document doc;
    if (!Open(start, p_, where, doc)) return false;
    std::string_view raw;
    if (const auto e = doc.raw_json().get(raw)) return Broken(where, e);
    return true;
  }

  // ------------------------------------------------ values
  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = (where.empty() ? "/" : where) + ": " + what;
    return false;
  }
  bool Broken(const std::string& where, simdjson::error_code e) {
    return Fail(where, std::string("not valid JSON (") + simdjson::error_message(e) + ")");
  }
  static std::string At(const std::string& where, std::string_view key) { return where + "/" + std::string(key); }

  // A value that looks like null (it starts with n) and is one.
  template <class V>
  bool Null(V& v, const std::string& where, bool& isNull) {
    if (const auto e = v.is_null().get(isNull)) return Broken(where, e);
    if (!isNull) return Broken(where, simdjson::N_ATOM_ERROR);
    return true;
  }
  template <class V>
  bool Type(V& v, const std::string& where, std::string_view key, sj::json_type& type) {
    if (const auto e = v.type().get(type)) return Broken(At(where, key), e);
    return true;
  }
  // A value of type `wanted` (never null), else a message naming what was expected.
  template <class V>
  bool Expect(V& v, const std::string& where, std::string_view key, sj::json_type wanted, const char* expected) {
    sj::json_type type{};  // set by Type() whenever it returns true
    if (!Type(v, where, key, type)) return false;
    if (type == sj::json_type::null) return Fail(At(where, key), "null is not allowed here");
    return type == wanted || Fail(At(where, key), expected);
  }
  template <class V>
  bool Int(V& v, const std::string& where, std::string_view key, int32_t& out) {
    if (!Expect(v, where, key, sj::json_type::number, "expected an integer")) return false;
    int64_t x;
    const auto e = v.get_int64().get(x);
    if (e == simdjson::NUMBER_OUT_OF_RANGE) return Fail(At(where, key), "out of 32-bit range");
    if (e == simdjson::INCORRECT_TYPE) return Fail(At(where, key), "expected an integer");
    if (e) return Broken(At(where, key), e);
    if (x < INT32_MIN || x > INT32_MAX) return Fail(At(where, key), "out of 32-bit range");
    out = static_cast<int32_t>(x);
    return true;
  }
  template <class V>
  bool Bool(V& v, const std::string& where, std::string_view key, bool& out) {
    if (!Expect(v, where, key, sj::json_type::boolean, "expected true or false")) return false;
    if (const auto e = v.get_bool().get(out)) return Broken(At(where, key), e);
    return true;
  }
  // `nullable`: null leaves the text unset (a missing background), else it is refused.
  bool Text(sj::value& v, const std::string& where, std::string_view key, std::string& out, bool nullable,
            bool& isNull) {
    sj::json_type type{};  // set by Type() whenever it returns true
    isNull = false;
    if (!Type(v, where, key, type)) return false;
    if (type == sj::json_type::null) {
      if (!Null(v, At(where, key), isNull)) return false;
      return nullable || Fail(At(where, key), "null is not allowed here");
    }
    if (type != sj::json_type::string)
      return Fail(At(where, key), nullable ? "expected a string or null" : "expected a string");
    std::string_view text;
    if (const auto e = v.get_string().get(text)) return Broken(At(where, key), e);
    out.assign(text);
    return true;
  }
  bool Text(sj::value& v, const std::string& where, std::string_view key, std::string& out) {
    bool isNull;
    return Text(v, where, key, out, false, isNull);
  }

  bool StageDocument(sj::document& doc, const std::string& where, GameData& data) {
    sj::json_type type{};  // set by Type() whenever it returns true
    if (const auto e = doc.type().get(type)) return Broken(where, e);
    if (type == sj::json_type::null) {  // an empty slot, as the canonical text prints one
      bool isNull;
      if (!Null(doc, where, isNull)) return false;
      data.stages.push_back(nullptr);
      return true;
    }
    if (type != sj::json_type::object) return Fail(where, "expected an object");
    sj::object obj;
    if (const auto e = doc.get_object().get(obj)) return Broken(where, e);
    auto stage = std::make_shared<StageData>();
    if (!Stage(obj, where, *stage)) return false;
    data.stages.push_back(std::move(stage));
    return true;
  }

  bool Stage(sj::object& obj, const std::string& where, StageData& s) {
    for (auto item : obj) {
      sj::field field;
      std::string_view key;
      if (const auto e = std::move(item).get(field)) return Broken(where, e);
      if (const auto e = field.unescaped_key().get(key)) return Broken(where, e);
      sj::value v = field.value();
      bool ok = true;
      if (key == "name") ok = Text(v, where, key, s.name);
      else if (key == "id") ok = Text(v, where, key, s.id);
      else if (key == "idThumb") ok = Text(v, where, key, s.idThumb);
      else if (key == "index") ok = Int(v, where, key, s.index);
      else if (key == "description") ok = Text(v, where, key, s.description);
      else if (key == "unlockType") {
        int32_t t = static_cast<int32_t>(s.unlockType);
        ok = Int(v, where, key, t);
        s.unlockType = static_cast<UnlockType>(t);
      } else if (key == "unlockPrice") ok = Int(v, where, key, s.unlockPrice);
      else if (key == "isUnlocked") ok = Bool(v, where, key, s.isUnlocked);
      else if (key == "isSelected") ok = Bool(v, where, key, s.isSelected);
      else if (key == "count") ok = Int(v, where, key, s.count);
      else if (key == "countHit") ok = Int(v, where, key, s.countHit);
      else if (key == "unlockPay") ok = Int(v, where, key, s.unlockPay);
      else if (key == "level") ok = Int(v, where, key, s.level);
      else if (key == "successCount") ok = Int(v, where, key, s.successCount);
      else if (key == "background") {
        bool isNull;
        std::string text;
        ok = Text(v, where, key, text, true, isNull);
        if (isNull) s.background.reset();
        else s.background = std::move(text);
      } else if (key == "saveStep") ok = Steps(v, At(where, key), s.saveStep);
      if (!ok) return false;
    }
    return true;
  }

  bool Steps(sj::value& v, const std::string& where, std::optional<std::vector<StageStepData>>& out) {
    sj::json_type type{};  // set by Type() whenever it returns true
    if (!Type(v, where, "", type)) return false;
    if (type == sj::json_type::null) {
      bool isNull;
      out.reset();
      return Null(v, where, isNull);
    }
    if (type != sj::json_type::array) return Fail(where, "expected an array or null");
    sj::array list;
    if (const auto e = v.get_array().get(list)) return Broken(where, e);
    auto& steps = out.emplace();
    size_t k = 0;
    for (auto item : list) {
      sj::value je;
      if (const auto e = item.get(je)) return Broken(At(where, std::to_string(k)), e);
      sj::object obj;
      if (const auto e = je.get_object().get(obj)) {
        if (e == simdjson::INCORRECT_TYPE) return Fail(At(where, std::to_string(k)), "expected an object");
        return Broken(At(where, std::to_string(k)), e);
      }
      StageStepData step;
      for (auto fitem : obj) {
        sj::field field;
        std::string_view key;
        if (const auto e = std::move(fitem).get(field)) return Broken(At(where, std::to_string(k)), e);
        if (const auto e = field.unescaped_key().get(key)) return Broken(At(where, std::to_string(k)), e);
        sj::value fv = field.value();
        if (key == "index" && !Int(fv, At(where, std::to_string(k)), key, step.index)) return false;
        if (key == "step" && !Int(fv, At(where, std::to_string(k)), key, step.step)) return false;
      }
      steps.push_back(step);
      ++k;
    }
    return true;
  }

  sj::parser parser_;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  const char* limit_ = nullptr;
  const char* p_ = nullptr;
};

}  // namespace

std::optional<GameData> GameDataFormat::FromJson(std::string_view text, std::string* error, size_t readable) {
  JsonGraphReader reader;
  std::optional<GameData> data;
  if (readable >= text.size() + simdjson::SIMDJSON_PADDING) {
    data = reader.Run(text, readable);
  } else {
    // The parser reads a little past the end of the text; a copy gives it room.
    const simdjson::padded_string copy(text);
    data = reader.Run(std::string_view(copy.data(), copy.size()), copy.size() + simdjson::SIMDJSON_PADDING);
  }
  if (!data && error) *error = reader.error;
  return data;
}

}  // namespace lumora
