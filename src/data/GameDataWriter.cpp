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
//   string written twice is always valid, only larger). Which strings are recent depends only
//   on the strings written before, never on the machine or its standard library.
// - Strings are written as the bytes they hold; the graph is expected to hold UTF-8.
// - Time and memory are linear in the size of the graph: each stage is read once, the output is
//   one buffer reserved from the stage count up front (grown by doubling only when the stages'
//   strings are longer than usual), and the only tables are one entry per saved step and per
//   step list, plus a table of the stages met when a stage may be listed twice (one that is
//   not in memory order and is owned elsewhere too: the stage array says how that is told).

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "data/GameDataFormat.h"
#include "data/GameDataRecords.h"
#include "data/LargeMemory.h"

namespace lumora {
namespace {

using namespace nrbf;

std::string ListName(std::string_view element) { return nrbf::ListName(element, GameDataFormat::kLibraryName); }

// The hash the cache of recent strings files a string under (64-bit MurmurHash as GCC's
// standard library has it for std::hash, seed included): which strings the cache still holds
// decides which are referenced and which written again, so files written before this hash
// moved here keep their bytes, and every build of the game writes the same file.
inline uint64_t StringHash(std::string_view s) {
  constexpr uint64_t kMul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
  auto shiftMix = [](uint64_t v) { return v ^ (v >> 47); };
  const char* p = s.data();
  const size_t whole = s.size() & ~size_t{7};
  uint64_t h = 0xc70f6907ull ^ (s.size() * kMul);
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);  // little-endian, as every target of the game is
    h ^= shiftMix(w * kMul) * kMul;
    h *= kMul;
  }
  if (const size_t rest = s.size() & 7) {
    uint64_t w = 0;
    for (size_t i = rest; i-- > 0;) w = (w << 8) + static_cast<unsigned char>(p[whole + i]);
    h ^= w;
    h *= kMul;
  }
  h = shiftMix(h) * kMul;
  return shiftMix(h);
}

// Strings written lately, by value, with their object ids: a small direct-mapped cache, so a
// key that many stages share ("bg_03", "") is written once and referenced after, at the cost
// of a few dozen kilobytes instead of a table as large as the graph. .NET does the same for one
// string object met twice; writing an equal string again is always valid, only larger.
class RecentStrings {
 public:
  // The id of an equal string still in the cache, or 0 after remembering `id` for `s`.
  int32_t FindOrAdd(std::string_view s, int32_t id) {
    const uint64_t h = StringHash(s);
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
// addressing on positions into the list of distinct stages. Only needed when a stage may be
// listed twice (Writer::WriteStageArrayOfDistinct).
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

inline const StageData* Ptr(const std::shared_ptr<StageData>& s) { return s.get(); }
inline const StageData* Ptr(const StageData* s) { return s; }

// Looks a few objects ahead in a pass over the graph, so that the memory behind them is on its
// way while the current one is written: a long list does not fit the cache, and each stage and
// step list is an allocation of its own.
constexpr size_t kAhead = 16;
inline void PrefetchObject(const void* p, size_t bytes) {
  for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(static_cast<const char*>(p) + off);
}

// One entry of the writer's table of saved steps: for each step list {its id, its size}, then
// {index, step} for each of its steps.
struct StepEntry {
  int32_t first;
  int32_t second;
};

// The most a string member takes beside its bytes: a record kind, an id and a length prefix of
// at most five bytes (or a reference: a kind and an id).
constexpr size_t kStringFrame = 10;
// The most a stage record takes beside its strings, once its class is described.
constexpr size_t kStageFixed = 96;
// About what a stage with a few saved steps takes, for reserving the output up front.
constexpr size_t kBytesPerStage = 256;

// Lays the graph out as BinaryFormatter does. Object ids come from one counter in the order
// references are met, and the objects behind references are written breadth first after the
// root. For this graph the breadth-first queue is five phases, each filled only by the one
// before: the stage list and its array; every distinct stage; the step lists; their arrays;
// the steps. Within the last three and among the stages the ids run consecutively, so the
// phases need no queue of their own. The output is written through a raw cursor: each record
// (a stage with all its strings at once) makes room for the most it can take, then writes
// without checking.
class Writer {
 public:
  explicit Writer(const GameData& data) : data_(data) {
    // Reserved, not touched: each page is touched once, by the bytes written into it.
    out_.resize(1024 + data.stages.size() * kBytesPerStage);
    at_ = out_.data();
    end_ = at_ + out_.size();
    steps_.reserve(data.stages.size() * 3);  // a list of two steps each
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
    if (const int32_t first = WriteStageArrayOfDistinct(arrayId)) {
      WriteStages(first, data_.stages);
    } else {
      std::vector<const StageData*> distinct;  // the stages to write, in the order met
      distinct.reserve(data_.stages.size());
      WriteStages(WriteStageArray(arrayId, distinct), distinct);
    }
    const int32_t firstArray = next_;
    ForEachStepList([&](int32_t id, uint32_t size, const StepEntry*) { WriteStepList(id, size); });
    int32_t stepId = next_;
    int32_t stepArrayId = firstArray;
    ForEachStepList([&](int32_t, uint32_t size, const StepEntry*) { WriteStepArray(stepArrayId++, size); });
    ForEachStepList([&](int32_t, uint32_t size, const StepEntry* steps) { WriteSteps(stepId, size, steps); });
    Room(1);
    U8(kMessageEnd);
    out_.resize(static_cast<size_t>(at_ - out_.data()));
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
    if (static_cast<size_t>(end_ - at_) < n) [[unlikely]]
      Grow(n);
  }
  [[gnu::noinline]] void Grow(size_t n) {
    const size_t used = static_cast<size_t>(at_ - out_.data());
    out_.resize(used);  // only the written bytes are copied
    out_.reserve(std::max(used + n, 2 * out_.capacity()));
    out_.resize(out_.capacity());
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }
  int32_t Take() { return next_++; }
  void U8(uint8_t v) { *at_++ = v; }
  void I32(int32_t v) {
    std::memcpy(at_, &v, 4);  // little-endian machines only, as every target of the game is
    at_ += 4;
  }
  void Bool(bool v) { U8(v ? 1 : 0); }
  // A length-prefixed string; the room for it (up to 5 + its size) is made by the caller.
  void LpsUnchecked(std::string_view s) {
    size_t n = s.size();
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      U8(b);
    } while (n);
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void Lps(std::string_view s) {
    Room(5 + s.size());
    LpsUnchecked(s);
  }
  void Names(std::initializer_list<std::string_view> names) {
    Room(4);
    I32(static_cast<int32_t>(names.size()));
    for (auto n : names) Lps(n);
  }

  // A string member; its room (kStringFrame + its size) is made by the caller.
  void StringUnchecked(const std::string& s) {
    const int32_t id = next_;
    if (const int32_t known = strings_.FindOrAdd(s, id)) {
      U8(kMemberReference);
      I32(known);
      return;
    }
    Take();
    U8(kObjectString);
    I32(id);
    LpsUnchecked(s);
  }

  // An enumeration member; its room once described (13 bytes) is made by the caller.
  void Enum(int32_t value, int32_t& metadataId, std::string_view typeName) {
    const int32_t id = -Take();
    if (metadataId == 0) [[unlikely]] {
      metadataId = id;
      Room(128);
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

  // A list's record up to its members' values; its room once described (9 bytes) is made by
  // the caller.
  void ListHeader(int32_t id, int32_t& metadataId, std::string_view element) {
    if (metadataId == 0) [[unlikely]] {
      metadataId = id;
      Room(64);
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
    Room(32 + element.size());
    U8(kBinaryArray);
    I32(id);
    U8(0);  // single-dimensional
    I32(1);
    I32(length);
    U8(kTypeClass);
    LpsUnchecked(element);
    I32(libraryId_);
  }

  // A run of `n` empty slots; room for 5 bytes is made by the caller.
  void Nulls(int32_t n) {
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
    Room(9);
    ListHeader(id, stageListMeta_, "StageData");
    Room(16);
    const int32_t arrayId = Take();
    U8(kMemberReference);
    I32(arrayId);
    I32(static_cast<int32_t>(data_.stages.size()));
    I32(static_cast<int32_t>(data_.stages.size()));
    return arrayId;
  }

  // The stage array when no stage can be listed twice: each stage takes the next id, with no
  // table of the stages met. A stage listed again lies in memory no further on than the
  // furthest one listed before it, and is owned by both slots; so it is enough that each stage
  // lies further on than every one before it (a catalogue made or read in order) or is owned by
  // its slot alone. Returns the first stage's id, or 0 with nothing written when some stage is
  // neither.
  int32_t WriteStageArrayOfDistinct(int32_t id) {
    const auto& stages = data_.stages;
    const size_t start = static_cast<size_t>(at_ - out_.data());
    const int32_t capacity = Capacity(stages.size());
    ArrayHeader(id, capacity, "StageData");
    Room(stages.size() * 5 + 16);
    const int32_t first = next_;
    int32_t nullRun = 0;
    const StageData* furthest = nullptr;
    for (const auto& s : stages) {
      if (!s) {
        ++nullRun;
        continue;
      }
      if (s.get() > furthest) {
        furthest = s.get();
      } else if (s.use_count() != 1) {  // taken back: the general way writes it
        at_ = out_.data() + start;
        next_ = first;
        return 0;
      }
      Nulls(nullRun);
      nullRun = 0;
      U8(kMemberReference);
      I32(Take());
    }
    Nulls(nullRun + capacity - static_cast<int32_t>(stages.size()));
    return first;
  }

  // The stage array in general: a stage met again is referred to by the id it got first.
  // Returns the first stage's id; `distinct` gets the stages in the order they take ids.
  int32_t WriteStageArray(int32_t id, std::vector<const StageData*>& distinct) {
    const auto& stages = data_.stages;
    SeenStages seen(stages.size());
    const int32_t capacity = Capacity(stages.size());
    ArrayHeader(id, capacity, "StageData");
    Room(stages.size() * 5 + 16);
    const int32_t first = next_;
    int32_t nullRun = 0;
    for (size_t k = 0; k < stages.size(); ++k) {
      const auto& s = stages[k];
      if (k + 2 * kAhead < stages.size() && stages[k + 2 * kAhead]) seen.Prefetch(stages[k + 2 * kAhead].get());
      if (!s) {
        ++nullRun;
        continue;
      }
      Nulls(nullRun);
      nullRun = 0;
      const int64_t known = seen.Check(s.get(), distinct);
      const int32_t ref = first + static_cast<int32_t>(known >= 0 ? known : static_cast<int64_t>(distinct.size()) - 1);
      if (known < 0) Take();
      U8(kMemberReference);
      I32(ref);
    }
    Nulls(nullRun + capacity - static_cast<int32_t>(stages.size()));
    return first;
  }

  // Every stage of `list` (empty slots skipped), the first taking id `first`, the next ones the
  // ids after the objects each one before it took. Each stage is read here once: its saved
  // steps are copied into a table of their own for the phases after.
  template <class List>
  void WriteStages(int32_t first, const List& list) {
    int32_t id = first;
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) {
        if (const StageData* ahead = Ptr(list[k + kAhead])) PrefetchObject(ahead, sizeof(StageData));
      }
      if (k + kAhead / 2 < n) {  // its steps: read from a stage the line above asked for a while ago
        const StageData* ahead = Ptr(list[k + kAhead / 2]);
        if (ahead && ahead->saveStep && !ahead->saveStep->empty()) __builtin_prefetch(ahead->saveStep->data());
      }
      const StageData* s = Ptr(list[k]);
      if (!s) continue;
      if (stageMeta_ == 0) [[unlikely]] {
        DescribeStage(id);
      } else {
        Room(9);
        U8(kClassWithId);
        I32(id);
        I32(stageMeta_);
      }
      WriteStageMembers(*s);
      ++id;
    }
  }

  void DescribeStage(int32_t id) {
    stageMeta_ = id;
    Room(64);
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
  }

  // A stage's members, all in the room made once for the whole record.
  void WriteStageMembers(const StageData& s) {
    const size_t strings = (s.background ? s.background->size() : 0) + s.name.size() + s.id.size() +
                           s.idThumb.size() + s.description.size();
    Room(kStageFixed + 5 * kStringFrame + strings);
    I32(s.level);
    I32(s.successCount);
    if (s.background) {
      StringUnchecked(*s.background);
    } else {
      U8(kObjectNull);
    }
    if (s.saveStep) {
      const int32_t listId = Take();
      steps_.push_back({listId, static_cast<int32_t>(s.saveStep->size())});
      for (const StageStepData& step : *s.saveStep) steps_.push_back({step.index, step.step});
      U8(kMemberReference);
      I32(listId);
    } else {
      U8(kObjectNull);
    }
    StringUnchecked(s.name);
    StringUnchecked(s.id);
    StringUnchecked(s.idThumb);
    I32(s.index);
    StringUnchecked(s.description);
    Enum(static_cast<int32_t>(s.unlockType), unlockTypeMeta_, "UnlockType");
    I32(s.unlockPrice);
    Bool(s.isUnlocked);
    Bool(s.isSelected);
    I32(s.count);
    I32(s.countHit);
    I32(s.unlockPay);
  }

  void WriteStepList(int32_t id, uint32_t size) {
    Room(9);
    ListHeader(id, stepListMeta_, "StageStepData");
    Room(13);
    U8(kMemberReference);
    I32(Take());  // its array: these ids run on from the first list's
    I32(static_cast<int32_t>(size));
    I32(static_cast<int32_t>(size));
  }

  void WriteStepArray(int32_t id, uint32_t size) {
    const int32_t capacity = Capacity(size);
    ArrayHeader(id, capacity, "StageStepData");
    Room(size_t{size} * 5 + 8);
    for (uint32_t k = 0; k < size; ++k) {
      U8(kMemberReference);
      I32(Take());  // the steps: these ids run on from the first array's
    }
    Nulls(capacity - static_cast<int32_t>(size));
  }

  // Calls `f(id, size, steps)` for each step list in the table, in order.
  template <class F>
  void ForEachStepList(F&& f) const {
    for (size_t k = 0; k < steps_.size(); k += 1 + static_cast<uint32_t>(steps_[k].second))
      f(steps_[k].first, static_cast<uint32_t>(steps_[k].second), &steps_[k + 1]);
  }

  // The steps of one list, whose ids its array took.
  void WriteSteps(int32_t& id, uint32_t size, const StepEntry* steps) {
    for (const StepEntry& step : std::span(steps, size)) {
      if (stepMeta_ == 0) [[unlikely]] {
        stepMeta_ = id;
        Room(64);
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
        Room(9);
        U8(kClassWithId);
        I32(id);
        I32(stepMeta_);
      }
      Room(17);
      I32(step.first);  // index
      Enum(step.second, makeupStepMeta_, "MakeupStep");
      ++id;
    }
  }

  const GameData& data_;
  GameDataFormat::Bytes out_;
  uint8_t* at_ = nullptr;   // the next byte to write
  uint8_t* end_ = nullptr;  // the end of the room reserved
  int32_t next_ = 1;
  int32_t libraryId_ = 0;
  int32_t stageListMeta_ = 0, stageMeta_ = 0, stepListMeta_ = 0, stepMeta_ = 0;
  int32_t unlockTypeMeta_ = 0, makeupStepMeta_ = 0;
  RecentStrings strings_;
  // The stages' saved steps, copied as each stage is written, so the later phases read this
  // table instead of every stage again. Sized up front from the stage count, one block (on
  // large pages for a large graph, as the output is).
  std::vector<StepEntry, LargeMemory::Allocator<StepEntry>> steps_;
};
}  // namespace

GameDataFormat::Bytes GameDataFormat::Write(const GameData& data) { return Writer(data).Run(); }

}  // namespace lumora
