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

#include <nlohmann/json.hpp>

#include <cstdio>

#include "data/GameDataFormat.h"

namespace lumora {
namespace {

void JsonString(std::string& out, const std::string& s) {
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

std::optional<GameData> GameDataFormat::FromJson(std::string_view text, std::string* error) {
  using nlohmann::json;
  auto fail = [&](const std::string& what) -> std::optional<GameData> {
    if (error) *error = what;
    return std::nullopt;
  };
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("/: expected an object");
  GameData data;
  try {
    auto get = [](const json& o, const char* key, auto& out, const std::string& where) {
      auto it = o.find(key);
      if (it == o.end()) return;
      if (it->is_null()) throw std::runtime_error(where + "/" + key + ": null is not allowed here");
      using T = std::decay_t<decltype(out)>;
      if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) throw std::runtime_error(where + "/" + key + ": expected true or false");
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) throw std::runtime_error(where + "/" + key + ": expected a string");
      } else {
        if (!it->is_number_integer()) throw std::runtime_error(where + "/" + key + ": expected an integer");
        const auto v = it->template get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error(where + "/" + key + ": out of 32-bit range");
      }
      out = it->template get<T>();
    };
    get(doc, "typeMap", data.typeMap, "");
    get(doc, "isSetupRemoteConfig", data.isSetupRemoteConfig, "");
    if (auto it = doc.find("stages"); it != doc.end() && !it->is_null()) {
      if (!it->is_array()) return fail("/stages: expected an array");
      for (size_t i = 0; i < it->size(); ++i) {
        const json& js = (*it)[i];
        const std::string where = "/stages/" + std::to_string(i);
        if (!js.is_object()) return fail(where + ": expected an object");
        auto s = std::make_shared<StageData>();
        int32_t unlockType = static_cast<int32_t>(s->unlockType);
        get(js, "name", s->name, where);
        get(js, "id", s->id, where);
        get(js, "idThumb", s->idThumb, where);
        get(js, "index", s->index, where);
        get(js, "description", s->description, where);
        get(js, "unlockType", unlockType, where);
        s->unlockType = static_cast<UnlockType>(unlockType);
        get(js, "unlockPrice", s->unlockPrice, where);
        get(js, "isUnlocked", s->isUnlocked, where);
        get(js, "isSelected", s->isSelected, where);
        get(js, "count", s->count, where);
        get(js, "countHit", s->countHit, where);
        get(js, "unlockPay", s->unlockPay, where);
        get(js, "level", s->level, where);
        get(js, "successCount", s->successCount, where);
        if (auto bg = js.find("background"); bg != js.end() && !bg->is_null()) {
          if (!bg->is_string()) return fail(where + "/background: expected a string or null");
          s->background = bg->get<std::string>();
        }
        if (auto st = js.find("saveStep"); st != js.end() && !st->is_null()) {
          if (!st->is_array()) return fail(where + "/saveStep: expected an array or null");
          s->saveStep.emplace();
          for (size_t k = 0; k < st->size(); ++k) {
            const json& je = (*st)[k];
            const std::string w = where + "/saveStep/" + std::to_string(k);
            if (!je.is_object()) return fail(w + ": expected an object");
            StageStepData step;
            get(je, "index", step.index, w);
            get(je, "step", step.step, w);
            s->saveStep->push_back(step);
          }
        }
        data.stages.push_back(std::move(s));
      }
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return data;
}

}  // namespace lumora
