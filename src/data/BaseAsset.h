#pragma once
// The generic catalogue of unlockable items (stages are one): an ordered list of records derived
// from SaveData, the current (selected) item, lookups, and list maintenance for content work.

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "data/SaveData.h"
#include "data/StageData.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

namespace lumora {

// The class-wide state of BaseAsset<T>, one per record type and run (engine::ClassState).
template <class T>
struct BaseAssetState {
  std::vector<std::function<void(const std::shared_ptr<T>& current, const std::vector<std::shared_ptr<T>>& list)>>
      onChanged;
  // The draws of GetCanUnlock(random) and of generated stages: one stream per run, so a new
  // engine (a restart, a replay in the same process, the next test) draws the same again.
  std::mt19937 rng{20261223};
};

template <class T>
class BaseAsset {
  static_assert(std::is_base_of_v<SaveData, T>);

 public:
  using Item = std::shared_ptr<T>;
  using ChangedHandler = std::function<void(const Item& current, const std::vector<Item>& list)>;

  std::vector<Item> list;
  Item current;
  Item lastCheck;
  int32_t unlockStarBase = 1;
  float unlockStarScale = 0.5f;

  virtual ~BaseAsset() = default;

  // Class-wide change notification, one per record type. Nothing in the game listens.
  static std::vector<ChangedHandler>& OnChanged() { return engine::ClassState<BaseAssetState<T>>().onChanged; }

  // --- The current item ---
  Item Current() {
    if (!current || current->name.empty()) {
      current = nullptr;
      for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->isSelected && (*it)->isUnlocked) {
          current = *it;
          break;
        }
    }
    if (current && !current->name.empty()) return current;
    current = list.empty() ? nullptr : list.front();
    if (current) {
      current->isUnlocked = true;
      current->isSelected = true;
    }
    return current;
  }
  void SetCurrent(const Item& value) {
    if (!value || value == current) return;
    if (current) current->isSelected = false;
    current = value;
    current->isSelected = true;
    SetChanged(current);
  }

  // --- Lookups ---
  Item GetNext(int32_t index) const {
    for (const Item& i : list)
      if (i && i->index > index) return i;
    return nullptr;
  }
  Item GetCurrent(int32_t index) const {
    for (const Item& i : list)
      if (i && i->index == index) return i;
    return nullptr;
  }

  // --- Maintenance ---
  std::vector<Item> unlockedList() const {
    std::vector<Item> out;
    for (const Item& i : list)
      if (i && i->isUnlocked && i->unlockPrice >= 0) out.push_back(i);
    return out;
  }
  std::vector<std::shared_ptr<SaveData>> itemSaveList() const {
    std::vector<std::shared_ptr<SaveData>> out;
    for (const Item& i : list) {
      if (!i || !(i->isUnlocked || i->unlockPay > 0)) continue;
      auto s = std::make_shared<SaveData>();
      s->id = i->id;
      s->isUnlocked = i->isUnlocked;
      s->isSelected = i->isSelected;
      s->count = i->count;
      s->unlockPay = i->unlockPay;
      out.push_back(std::move(s));
    }
    return out;
  }
  void SetChanged(const Item& data) {
    if (OnChanged().empty()) return;
    const auto unlocked = unlockedList();
    for (auto& handler : OnChanged()) handler(data, unlocked);
  }

  // Merges saved item state into the catalogue; unlock and selection only ever switch on.
  void ConvertToData(const std::vector<std::shared_ptr<SaveData>>& saved) {
    for (const auto& s : saved) {
      if (!s) continue;
      Item item = FindById(s->id);
      if (!item) continue;
      item->count = s->count;
      item->unlockPay = s->unlockPay;
      if (s->isUnlocked) item->isUnlocked = true;
      if (s->isSelected) item->isSelected = true;
    }
  }
  // Merges saved stages; stages the catalogue lacks are appended as they are.
  void ConvertToData(const std::vector<std::shared_ptr<StageData>>& saved) {
    for (const auto& s : saved) {
      if (!s) continue;
      try {
        Item item = FindById(s->id);
        auto* stage = item ? dynamic_cast<StageData*>(item.get()) : nullptr;
        if (stage) {
          stage->index = s->index;
          stage->unlockPay = s->unlockPay;
          stage->level = s->level;
          if (s->isUnlocked) stage->isUnlocked = true;
          if (s->isSelected) stage->isSelected = true;
        } else if constexpr (std::is_base_of_v<T, StageData>) {
          list.push_back(std::static_pointer_cast<T>(s));
        } else {
          throw std::runtime_error("a stage cannot join a catalogue of " + std::string(typeid(T).name()));
        }
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("ConvertToData: ") + e.what());
      }
    }
    UpdateIndex();
  }

  // An item that can be bought now for `value` of `unlockType`, never the one returned last.
  Item GetCanUnlock(UnlockType unlockType, int32_t value, bool random) {
    try {
      std::vector<Item> candidates;
      for (const Item& i : list) {
        if (!i || i->isUnlocked || i->unlockPrice > value || i->unlockType != unlockType) continue;
        if (lastCheck && i->id == lastCheck->id) continue;
        candidates.push_back(i);
        if (!random) break;
      }
      if (candidates.empty()) return nullptr;
      Item pick = candidates.front();
      if (random) pick = candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(Rng())];
      lastCheck = pick;
      return pick;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("GetCanUnlockRandom: ") + e.what());
      return nullptr;
    }
  }

  void UpdateIdByName() {
    for (const Item& i : list) {
      if (!i) continue;
      std::string id;
      for (char c : i->name) {
        if (c == '\'') continue;
        id += c == ' ' ? '_' : c;
      }
      i->id = id;
      LogIfDuplicated(*i);
    }
    engine::Log::Info("Update Id By Name");
  }
  void UpdateIndex() {
    for (size_t n = 0; n < list.size(); ++n) {
      if (!list[n]) continue;
      list[n]->index = static_cast<int32_t>(n);
      LogIfDuplicated(*list[n]);
    }
  }
  void OderByIndex() {
    for (size_t n = 0; n < list.size(); ++n) {
      std::vector<Item> sorted = list;
      std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) {
        return (a ? a->index : 0) < (b ? b->index : 0);
      });
      list = std::move(sorted);
      if (list[n]) LogIfDuplicated(*list[n]);
    }
  }
  void UpdateCost() {
    engine::Log::Info(std::string("UPDATE COST ") + TypeName());
    // Halves round to the even neighbour, as the catalogue's prices always have.
    const auto step = static_cast<int32_t>(std::nearbyint(unlockStarScale + static_cast<float>(unlockStarBase)));
    for (size_t n = 0; n < list.size(); ++n) {
      if (!list[n]) continue;
      list[n]->isUnlocked = n == 0;
      list[n]->unlockType = UnlockType::Star;
      list[n]->unlockPrice = step * static_cast<int32_t>(n);
    }
  }
  void UnlockAll() {
    bool all = true;
    for (const Item& i : list) all = all && i && i->isUnlocked;
    for (const Item& i : list)
      if (i) i->isUnlocked = !all;
    if (!list.empty() && list.front()) list.front()->isUnlocked = true;
  }
  virtual void ResetData() {
    for (size_t n = 0; n < list.size(); ++n) {
      if (!list[n]) continue;
      list[n]->count = 0;
      list[n]->countHit = 0;
      list[n]->isSelected = false;
      list[n]->isUnlocked = n == 0;
      list[n]->unlockPay = 0;
    }
    current = nullptr;
  }
  void ClearLog() {}

  // Draws for GetCanUnlock(random) and the loader's generated stages.
  static std::mt19937& Rng() { return engine::ClassState<BaseAssetState<T>>().rng; }

 protected:
  Item FindById(const std::string& id) const {
    for (const Item& i : list)
      if (i && i->id == id) return i;
    return nullptr;
  }
  void LogIfDuplicated(const T& item) const {
    int same = 0;
    for (const Item& i : list) same += (i && i->id == item.id) ? 1 : 0;
    if (same > 1) engine::Log::Error(std::to_string(item.index) + " " + item.id + " is Duplicated");
  }
  static const char* TypeName() {
    if constexpr (std::is_same_v<T, StageData>) return "StageData";
    else return "SaveData";
  }
};

}  // namespace lumora
