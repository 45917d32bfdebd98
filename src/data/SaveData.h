#pragma once
// The common record of every catalogue item, and the shape in which item state is saved.

#include <cstdint>
#include <string>

namespace lumora {

enum class UnlockType : int32_t { None = 0, Gold = 1, Gem = 2, Ads = 3, Star = 4, All = 9999 };

struct SaveData {
  std::string name;
  std::string id;
  std::string idThumb;
  int32_t index = 0;
  std::string description;
  UnlockType unlockType = UnlockType::Star;
  int32_t unlockPrice = 1;
  bool isUnlocked = false;
  bool isSelected = false;
  int32_t count = 0;
  int32_t countHit = 0;
  int32_t unlockPay = 0;

  SaveData() = default;
  SaveData(int32_t index_, std::string id_, std::string name_, std::string description_, bool isSelected_,
           bool isUnlocked_, int32_t unlockPrice_, UnlockType unlockType_)
      : name(std::move(name_)), id(std::move(id_)), index(index_), description(std::move(description_)),
        unlockType(unlockType_), unlockPrice(unlockPrice_), isUnlocked(isUnlocked_), isSelected(isSelected_) {}
  virtual ~SaveData() = default;
  SaveData(const SaveData&) = default;
  SaveData& operator=(const SaveData&) = default;

  // No item is ever refused for unlocking.
  bool isCanUnlock() const { return true; }
  bool operator==(const SaveData&) const = default;
};

}  // namespace lumora
