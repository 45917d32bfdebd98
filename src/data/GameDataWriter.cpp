// The save file's writer: a GameData graph as the bytes .NET's BinaryFormatter writes for it.
//
// What it guarantees:
// - The output is one complete message (header, one library record, the GameData root, every
//   object it reaches, message end) that BinaryFormatter.Deserialize loads back into the same
//   graph, and that GameDataFormat::Read reads back into the same graph.
// - The layout is BinaryFormatter's: objects behind references are written breadth first after
//   the root, ids come from one counter in the order references are met, each class is
//   described once and referred to by later objects, lists are List<T> records whose _items
//   array has the list's capacity (4, 8, 16 ...) with null runs past _size, enumerations are
//   inline one-member records ("value__") with negative ids.
// - One stage object listed twice is written once and referenced the second time. An equal
//   string met again while it is among the recently written ones is referenced instead of
//   written again (BinaryFormatter does the same for one string object met twice; an equal
//   string written twice is always valid, only larger).
// - Strings are written as the bytes they hold; the graph is expected to hold UTF-8.
// - Time and memory are linear in the size of the graph: one pass per phase, no table larger
//   than the number of stages, the output grown in large slices.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "data/GameDataFormat.h"
#include "data/GameDataRecords.h"

namespace lumora {
namespace {

using namespace nrbf;

std::string ListName(std::string_view element) { return nrbf::ListName(element, GameDataFormat::kLibraryName); }

// Strings written lately, by value, with their object ids: a small direct-mapped cache, so a
// key that many stages share ("bg_03", "") is written once and referenced after, at the cost
// of a few dozen kilobytes instead of a table as large as the graph. .NET does the same for one
// string object met twice; writing an equal string again is always valid, only larger.
class RecentStrings {
 public:
  // The id of an equal string still in the cache, or 0 after remembering `id` for `s`.
  int32_t FindOrAdd(std::string_view s, int32_t id) {
    const uint64_t h = std::hash<std::string_view>{}(s);
    Slot& slot = slots_[h & (kSlots - 1)];
    const auto tag = static_cast<uint32_t>(h >> 32);
    if (slot.id != 0 && slot.hash == tag && slot.size == s.size() &&
        std::memcmp(s.size() <= kInline ? slot.text : slot.data, s.data(), s.size()) == 0)
      return slot.id;
    slot.data = s.data();
    slot.size = static_cast<uint32_t>(s.size());
    slot.hash = tag;
    slot.id = id;
    // Short strings (nearly all: keys, names) are kept in the slot itself, so comparing does not
    // reach back into a stage written long ago.
    if (s.size() <= kInline) std::memcpy(slot.text, s.data(), s.size());
    return 0;
  }

 private:
  static constexpr size_t kSlots = 1024;
  static constexpr size_t kInline = 24;
  // A quick hash for short keys, eight bytes at a time.
  static uint64_t Hash(std::string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    size_t i = 0;
    auto mix = [&](uint64_t w) {
      h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
    };
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      mix(w);
    }
    if (i < s.size()) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + i, s.size() - i);
      mix(w);
    }
    return h * 0x94D049BB133111EBull;
  }
  struct Slot {
    const char* data = nullptr;  // into the graph being written, which outlives the writer
    uint32_t size = 0;
    uint32_t hash = 0;
    int32_t id = 0;  // 0: empty (object ids start at 1)
    char text[kInline];
  };
  std::array<Slot, kSlots> slots_{};
};

// Which stages of the list were met before (one stage object listed twice is one object): open
// addressing on positions into the list of distinct stages.
class SeenStages {
 public:
  explicit SeenStages(size_t expected) {
    size_t cap = 16;
    while (cap < expected * 2) cap <<= 1;
    slots_.assign(cap, 0);
  }
  // Asks the cache for the slot `p` starts at, some stages before it is checked: the table is
  // larger than the cache for a long list, and its slots are met in no order.
  void Prefetch(const StageData* p) const { __builtin_prefetch(&slots_[Home(p)]); }
  // The position of `p` in `distinct` when it is there already; else appends it and says -1.
  int64_t Check(const StageData* p, std::vector<const StageData*>& distinct) {
    for (size_t i = Home(p);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == 0) {
        distinct.push_back(p);
        slots_[i] = static_cast<uint32_t>(distinct.size());
        return -1;
      }
      if (distinct[slots_[i] - 1] == p) return slots_[i] - 1;
    }
  }

 private:
  // Stages made one after another lie one after another in memory; their slots do too, so a
  // pass over a long list walks the table nearly in order instead of all over it.
  size_t Home(const StageData* p) const {
    const auto a = reinterpret_cast<uintptr_t>(p) >> 4;
    return static_cast<size_t>(a ^ (a >> 20)) & (slots_.size() - 1);
  }
  std::vector<uint32_t> slots_;  // 1 + position in `distinct`; 0: empty
};

// Looks a few objects ahead in a pass over the graph, so that the memory behind them is on its
// way while the current one is written: a long list does not fit the cache, and each stage and
// step list is an allocation of its own.
constexpr size_t kAhead = 16;
inline void PrefetchObject(const void* p, size_t bytes) {
  for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(static_cast<const char*>(p) + off);
}

// Lays the graph out as BinaryFormatter does. Object ids come from one counter in the order
// references are met, and the objects behind references are written breadth first after the
// root. For this graph the breadth-first queue is five phases, each filled only by the one
// before: the stage list and its array; every distinct stage; the step lists; their arrays;
// the steps. Within the last three and among the stages the ids run consecutively, so the
// phases need no queue of their own.
class Writer {
 public:
  explicit Writer(const GameData& data) : data_(data), seen_(data.stages.size()) {
    // A stage with a few saved steps takes about 250 bytes. Guessed from the count alone: a pass
    // over the stages to add up their strings would cost as much as writing them.
    out_.reserve(1024 + data.stages.size() * 256);  // filled a slice at a time, while it is in the cache
    distinct_.reserve(data.stages.size());
    stepLists_.reserve(data.stages.size());
  }

  GameDataFormat::Bytes Run() {
    Room(128);
    const int32_t rootId = Take();
    U8(kHeader);
    I32(rootId);
    I32(-1);
    I32(1);
    I32(0);
    libraryId_ = Take();
    U8(kBinaryLibrary);
    I32(libraryId_);
    Lps(GameDataFormat::kLibraryName);
    const int32_t listId = WriteRoot(rootId);
    const int32_t arrayId = WriteStageList(listId);
    const int32_t firstStage = WriteStageArray(arrayId);
    for (size_t k = 0; k < distinct_.size(); ++k) {
      if (k + kAhead < distinct_.size()) PrefetchObject(distinct_[k + kAhead], sizeof(StageData));
      WriteStage(firstStage + static_cast<int32_t>(k), *distinct_[k]);
    }
    const int32_t firstArray = next_;
    for (const StepList& list : stepLists_) WriteStepList(list.id, list.size);
    int32_t stepId = next_;
    for (size_t k = 0; k < stepLists_.size(); ++k) WriteStepArray(firstArray + static_cast<int32_t>(k), stepLists_[k].size);
    for (size_t k = 0; k < stepLists_.size(); ++k) {
      if (k + 2 * kAhead < stepLists_.size())  // a list takes less time than a stage: look further
        PrefetchObject(stepLists_[k + 2 * kAhead].data, stepLists_[k + 2 * kAhead].size * sizeof(StageStepData));
      for (uint32_t i = 0; i < stepLists_[k].size; ++i) WriteStep(stepId++, stepLists_[k].data[i]);
    }
    Room(1);
    U8(kMessageEnd);
    out_.resize(pos_);
    return std::move(out_);
  }

 private:
  static int32_t Capacity(size_t n) {
    if (n == 0) return 0;
    size_t c = 4;
    while (c < n) c *= 2;
    return static_cast<int32_t>(c);
  }

  // Makes room for `n` more bytes; the writes below do not check.
  void Room(size_t n) {
    if (pos_ + n <= out_.size()) return;
    size_t want = std::max(pos_ + n, out_.size() + (64u << 10));
    if (want > out_.capacity()) want = std::max(pos_ + n, out_.capacity() * 2);
    out_.resize(want);
  }
  int32_t Take() { return next_++; }
  void U8(uint8_t v) { out_[pos_++] = v; }
  void I32(int32_t v) {
    std::memcpy(out_.data() + pos_, &v, 4);  // little-endian machines only, as every target of the game is
    pos_ += 4;
  }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Lps(std::string_view s) {
    Room(5 + s.size());
    size_t n = s.size();
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      U8(b);
    } while (n);
    if (!s.empty()) std::memcpy(out_.data() + pos_, s.data(), s.size());
    pos_ += s.size();
  }
  void Names(std::initializer_list<std::string_view> names) {
    Room(4);
    I32(static_cast<int32_t>(names.size()));
    for (auto n : names) Lps(n);
  }

  void String(const std::string& s) {
    Room(10 + s.size());
    const int32_t id = next_;
    if (const int32_t known = strings_.FindOrAdd(s, id)) {
      U8(kMemberReference);
      I32(known);
      return;
    }
    Take();
    U8(kObjectString);
    I32(id);
    Lps(s);
  }

  void Enum(int32_t value, int32_t& metadataId, std::string_view typeName) {
    Room(128);
    const int32_t id = -Take();
    if (metadataId == 0) {
      metadataId = id;
      U8(kClassWithMembersAndTypes);
      I32(id);
      Lps(typeName);
      Names({"value__"});
      Room(16);
      U8(kTypePrimitive);
      U8(kPrimInt32);
      I32(libraryId_);
    } else {
      U8(kClassWithId);
      I32(id);
      I32(metadataId);
    }
    I32(value);
  }

  // Returns the stage list's id.
  int32_t WriteRoot(int32_t id) {
    Room(64);
    U8(kClassWithMembersAndTypes);
    I32(id);
    Lps("GameData");
    Names({"stages", "typeMap", "isSetupRemoteConfig"});
    Room(3);
    U8(kTypeSystemClass);
    U8(kTypePrimitive);
    U8(kTypePrimitive);
    Lps(ListName("StageData"));
    Room(32);
    U8(kPrimInt32);
    U8(kPrimBoolean);
    I32(libraryId_);
    const int32_t listId = Take();
    U8(kMemberReference);
    I32(listId);
    I32(data_.typeMap);
    Bool(data_.isSetupRemoteConfig);
    return listId;
  }

  void ListHeader(int32_t id, int32_t& metadataId, std::string_view element) {
    Room(64);
    if (metadataId == 0) {
      metadataId = id;
      U8(kSystemClassWithMembersAndTypes);
      I32(id);
      Lps(ListName(element));
      Names({"_items", "_size", "_version"});
      Room(3);
      U8(kTypeClass);
      U8(kTypePrimitive);
      U8(kTypePrimitive);
      Lps(std::string(element) + "[]");
      Room(32);
      I32(libraryId_);
      U8(kPrimInt32);
      U8(kPrimInt32);
    } else {
      U8(kClassWithId);
      I32(id);
      I32(metadataId);
    }
  }

  void ArrayHeader(int32_t id, int32_t length, std::string_view element) {
    Room(32);
    U8(kBinaryArray);
    I32(id);
    U8(0);  // single-dimensional
    I32(1);
    I32(length);
    U8(kTypeClass);
    Lps(element);
    Room(4);
    I32(libraryId_);
  }

  void Nulls(int32_t n) {
    Room(5);
    if (n == 1) {
      U8(kObjectNull);
    } else if (n > 1 && n < 256) {
      U8(kObjectNullMultiple256);
      U8(static_cast<uint8_t>(n));
    } else if (n >= 256) {
      U8(kObjectNullMultiple);
      I32(n);
    }
  }

  // Returns the array's id.
  int32_t WriteStageList(int32_t id) {
    ListHeader(id, stageListMeta_, "StageData");
    Room(16);
    const int32_t arrayId = Take();
    U8(kMemberReference);
    I32(arrayId);
    I32(static_cast<int32_t>(data_.stages.size()));
    I32(static_cast<int32_t>(data_.stages.size()));
    return arrayId;
  }

  // Returns the first stage's id; the distinct stages follow it in order.
  int32_t WriteStageArray(int32_t id) {
    const auto& stages = data_.stages;
    const int32_t capacity = Capacity(stages.size());
    ArrayHeader(id, capacity, "StageData");
    Room(stages.size() * 5 + 16);
    const int32_t first = next_;
    int32_t nullRun = 0;
    for (size_t k = 0; k < stages.size(); ++k) {
      const auto& s = stages[k];
      if (k + 2 * kAhead < stages.size() && stages[k + 2 * kAhead]) seen_.Prefetch(stages[k + 2 * kAhead].get());
      if (!s) {
        ++nullRun;
        continue;
      }
      Nulls(nullRun);
      nullRun = 0;
      const int64_t known = seen_.Check(s.get(), distinct_);
      const int32_t ref = first + static_cast<int32_t>(known >= 0 ? known : static_cast<int64_t>(distinct_.size()) - 1);
      if (known < 0) Take();
      U8(kMemberReference);
      I32(ref);
    }
    Nulls(nullRun + capacity - static_cast<int32_t>(stages.size()));
    return first;
  }

  void WriteStage(int32_t id, const StageData& s) {
    Room(64);
    if (stageMeta_ == 0) {
      stageMeta_ = id;
      U8(kClassWithMembersAndTypes);
      I32(id);
      Lps("StageData");
      Names({"level", "successCount", "background", "saveStep", "name", "id", "idThumb", "index", "description",
             "unlockType", "unlockPrice", "isUnlocked", "isSelected", "count", "countHit", "unlockPay"});
      Room(32);
      for (uint8_t t : {kTypePrimitive, kTypePrimitive, kTypeString, kTypeSystemClass, kTypeString, kTypeString,
                        kTypeString, kTypePrimitive, kTypeString, kTypeClass, kTypePrimitive, kTypePrimitive,
                        kTypePrimitive, kTypePrimitive, kTypePrimitive, kTypePrimitive})
        U8(t);
      U8(kPrimInt32);
      U8(kPrimInt32);
      Lps(ListName("StageStepData"));
      Room(1);
      U8(kPrimInt32);
      Lps("UnlockType");
      Room(16);
      I32(libraryId_);
      for (uint8_t t : {kPrimInt32, kPrimBoolean, kPrimBoolean, kPrimInt32, kPrimInt32, kPrimInt32}) U8(t);
      I32(libraryId_);
    } else {
      U8(kClassWithId);
      I32(id);
      I32(stageMeta_);
    }
    Room(16);
    I32(s.level);
    I32(s.successCount);
    if (s.background) {
      String(*s.background);
    } else {
      U8(kObjectNull);
    }
    Room(8);
    if (s.saveStep) {
      const int32_t listId = Take();
      stepLists_.push_back({s.saveStep->data(), static_cast<uint32_t>(s.saveStep->size()), listId});
      U8(kMemberReference);
      I32(listId);
    } else {
      U8(kObjectNull);
    }
    String(s.name);
    String(s.id);
    String(s.idThumb);
    Room(4);
    I32(s.index);
    String(s.description);
    Enum(static_cast<int32_t>(s.unlockType), unlockTypeMeta_, "UnlockType");
    Room(32);
    I32(s.unlockPrice);
    Bool(s.isUnlocked);
    Bool(s.isSelected);
    I32(s.count);
    I32(s.countHit);
    I32(s.unlockPay);
  }

  void WriteStepList(int32_t id, uint32_t size) {
    ListHeader(id, stepListMeta_, "StageStepData");
    Room(16);
    U8(kMemberReference);
    I32(Take());  // its array: these ids run on from the first list's
    I32(static_cast<int32_t>(size));
    I32(static_cast<int32_t>(size));
  }

  void WriteStepArray(int32_t id, uint32_t size) {
    const int32_t capacity = Capacity(size);
    ArrayHeader(id, capacity, "StageStepData");
    Room(size * 5 + 8);
    for (uint32_t k = 0; k < size; ++k) {
      U8(kMemberReference);
      I32(Take());  // the steps: these ids run on from the first array's
    }
    Nulls(capacity - static_cast<int32_t>(size));
  }

  void WriteStep(int32_t id, const StageStepData& step) {
    Room(64);
    if (stepMeta_ == 0) {
      stepMeta_ = id;
      U8(kClassWithMembersAndTypes);
      I32(id);
      Lps("StageStepData");
      Names({"index", "step"});
      Room(3);
      U8(kTypePrimitive);
      U8(kTypeClass);
      U8(kPrimInt32);
      Lps("MakeupStep");
      Room(8);
      I32(libraryId_);
      I32(libraryId_);
    } else {
      U8(kClassWithId);
      I32(id);
      I32(stepMeta_);
    }
    Room(4);
    I32(step.index);
    Enum(step.step, makeupStepMeta_, "MakeupStep");
  }

  const GameData& data_;
  GameDataFormat::Bytes out_;
  size_t pos_ = 0;
  int32_t next_ = 1;
  int32_t libraryId_ = 0;
  int32_t stageListMeta_ = 0, stageMeta_ = 0, stepListMeta_ = 0, stepMeta_ = 0;
  int32_t unlockTypeMeta_ = 0, makeupStepMeta_ = 0;
  RecentStrings strings_;
  SeenStages seen_;
  std::vector<const StageData*> distinct_;  // the stages to write, in the order met
  // The step lists to write, taken from their stages as those are written (so the later passes
  // read this table instead of every stage again).
  struct StepList {
    const StageStepData* data;
    uint32_t size;
    int32_t id;
  };
  std::vector<StepList> stepLists_;
};
}  // namespace

GameDataFormat::Bytes GameDataFormat::Write(const GameData& data) { return Writer(data).Run(); }

}  // namespace lumora
