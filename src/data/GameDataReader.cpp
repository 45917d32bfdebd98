// The save file's reader: bytes in .NET's remoting binary format to a GameData graph.
//
// What it guarantees:
// - It reads the first message in the bytes and never looks past its message end (a file
//   rewritten in place with a shorter message keeps older bytes after it).
// - It builds only this game's records (GameData, List<StageData>, StageData,
//   List<StageStepData>, StageStepData and their enumerations). Classes and members are matched
//   by name, in any library and any member order; members it does not know are skipped, and a
//   type name never turns into code.
// - Every failure is a nullopt with one message saying what is wrong and where (a byte offset or
//   the member, e.g. "StageData.name refers to object 77, which the file never defines"). No
//   part of a refused file reaches the caller.
// - It never allocates more than the remaining bytes can hold, bounds nesting, and refuses
//   dangling references, ids defined twice and objects of the wrong kind.
// - One pass over the bytes: each record is made as its bytes go by; references (which may
//   point forwards) are resolved after the message end without recursion.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>


#include "data/GameDataFormat.h"
#include "data/GameDataRecords.h"
#include "data/LargeMemory.h"
#include "data/Utf8Text.h"

namespace lumora {
namespace {

using namespace nrbf;

constexpr int kMaxDepth = 32;
// About what a stage with a few saved steps takes in a file our writer made (a file .NET wrote,
// with no shared strings, takes more), for guessing how many stages a file holds.
constexpr size_t kFileBytesPerStage = 220;

// The reader's tables: their size is reserved from the file's once, so a large file's tables
// each take one large mapping.
template <class T>
using Table = std::vector<T, LargeMemory::Allocator<T>>;

//
// One pass over the bytes builds the game's records directly: a StageData is made when its
// record starts and its members are stored as they are read. What a member refers to may come
// later in the file (BinaryFormatter writes stages before their step lists), so references stay
// ids in small tables (lists, arrays, stages, steps) and are resolved after the message
// end. The record kinds only ever point downwards (GameData -> list -> array -> stage -> list ->
// array -> step -> enumeration), so a cycle cannot pass the kind checks and resolving never
// recurses. Strings stay in the file's bytes (the id table holds where) until they are copied
// into their stage.

// What an object is to this game. Stored in the id table with its index in the matching table.
enum Kind : uint32_t {
  kNone = 0,
  kString,
  kGame,
  kStageList,
  kStepList,
  kArray,
  kStage,
  kStep,
  kSmallEnum,  // an enumeration value that fits the entry itself
  kBigEnum,    // an enumeration value kept in a table
  kBadEnum,    // value__ is not a 32-bit integer
  kOther,      // any other class
};

// Entry: bit 31 marks a negative id (dense table only), bits 27..30 the kind, bits 0..26 the
// index (or a small enumeration value, biased).
constexpr uint32_t kNegative = 1u << 31;
constexpr uint32_t kPayloadBits = 27;
constexpr uint32_t kPayloadMask = (1u << kPayloadBits) - 1;
constexpr int32_t kSmallEnumBias = 1 << (kPayloadBits - 1);

static_assert(GameDataFormat::kMaxFileBytes <= kPayloadMask, "a string's entry holds its offset in the file");
constexpr uint32_t MakeEntry(Kind kind, uint32_t payload) { return (kind << kPayloadBits) | payload; }
constexpr Kind KindOf(uint32_t entry) { return static_cast<Kind>((entry >> kPayloadBits) & 0xF); }
constexpr uint32_t PayloadOf(uint32_t entry) { return entry & kPayloadMask; }

// Object id -> entry, open addressing, for ids the dense table does not take. Ids come from the
// file, so any 32-bit value may appear.
class IdMap {
 public:
  // False when the id is already present.
  bool Insert(int32_t id, uint32_t value) {
    if ((size_ + 1) * 2 > keys_.size()) Rehash(keys_.empty() ? 16 : keys_.size() * 2);
    size_t i = Slot(id);
    while (keys_[i] != kEmpty) {
      if (keys_[i] == id) return false;
      i = (i + 1) & (keys_.size() - 1);
    }
    keys_[i] = id;
    values_[i] = value;
    ++size_;
    return true;
  }
  const uint32_t* Find(int32_t id) const {
    if (keys_.empty()) return nullptr;
    for (size_t i = Slot(id); keys_[i] != kEmpty; i = (i + 1) & (keys_.size() - 1))
      if (keys_[i] == id) return &values_[i];
    return nullptr;
  }

 private:
  static constexpr int64_t kEmpty = INT64_MIN;
  size_t Slot(int32_t id) const { return (static_cast<uint32_t>(id) * 0x9E3779B1u) & (keys_.size() - 1); }
  void Rehash(size_t cap) {
    std::vector<int64_t> keys(cap, kEmpty);
    std::vector<uint32_t> values(cap);
    keys.swap(keys_);
    values.swap(values_);
    size_ = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != kEmpty) Insert(static_cast<int32_t>(keys[i]), values[i]);
  }
  std::vector<int64_t> keys_;
  std::vector<uint32_t> values_;
  size_t size_ = 0;
};

// Writers number objects from one counter shared by positive ids (objects) and negative ids
// (enumeration values), so |id| is dense and small: one slot per |id| holds either sign. Ids
// beyond what the file's size allows, and the rare second sign of one |id|, go to the map.
class IdTable {
 public:
  explicit IdTable(size_t fileSize) : limit_(fileSize / 4 + 64) {}
  void Reserve(uint64_t ids) { dense_.reserve(std::min(limit_, ids + 1)); }

  // False when the id is already taken.
  [[gnu::always_inline]] bool Insert(int32_t id, uint32_t entry) {
    const uint64_t mag = Magnitude(id);
    if (mag != 0 && mag < dense_.size()) [[likely]] {
      uint32_t& slot = dense_[mag];
      if (slot == 0) {
        slot = entry | (id < 0 ? kNegative : 0);
        return true;
      }
    }
    return InsertSlow(id, entry);
  }
  // The entry, or 0 when no object has this id.
  [[gnu::always_inline]] uint32_t Find(int32_t id) const {
    const uint64_t mag = Magnitude(id);
    if (mag != 0 && mag < dense_.size()) [[likely]] {
      const uint32_t slot = dense_[mag];
      if (slot != 0 && ((slot & kNegative) != 0) == (id < 0)) return slot & ~kNegative;
    }
    return FindSlow(id);
  }

 private:
  // Growing the dense table, ids past it, and the second sign of one |id|.
  [[gnu::noinline]] bool InsertSlow(int32_t id, uint32_t entry) {
    const uint64_t mag = Magnitude(id);
    if (mag != 0 && mag < limit_) {
      if (mag >= dense_.size()) dense_.resize(std::min<uint64_t>(limit_, std::max<uint64_t>(mag + 1, dense_.size() * 2)));
      uint32_t& slot = dense_[mag];
      if (slot == 0) {
        slot = entry | (id < 0 ? kNegative : 0);
        return true;
      }
      if (((slot & kNegative) != 0) == (id < 0)) return false;
    }
    return rest_.Insert(id, entry);
  }
  [[gnu::noinline]] uint32_t FindSlow(int32_t id) const {
    const uint32_t* e = rest_.Find(id);
    return e ? *e : 0;
  }
  static uint64_t Magnitude(int32_t id) {
    const auto u = static_cast<uint32_t>(id);
    return id < 0 ? uint32_t{0} - u : u;  // 2^31 for the most negative id
  }
  uint64_t limit_;
  Table<uint32_t> dense_;
  IdMap rest_;
};

struct Value {
  enum Kind : uint8_t { Absent, Null, Int, Bool, Float, Ref } kind = Absent;
  uint32_t entry = 0;  // Ref to an object defined right there: its entry, which spares a lookup
  int64_t i = 0;       // Int, Bool (0/1), Ref (object id)
};

// The class's own name without namespace; for a generic list, "List<" + element + ">".
std::string SimpleName(std::string_view full) {
  constexpr std::string_view kList = "System.Collections.Generic.List`1[[";
  if (full.substr(0, kList.size()) == kList) {
    std::string_view inner = full.substr(kList.size());
    inner = inner.substr(0, inner.find_first_of(",]"));
    return "List<" + SimpleName(inner) + ">";
  }
  const size_t dot = full.rfind('.');
  return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}

// The members this game reads, per kind of class; code 0 is a member it skips.
enum GameField : uint8_t { kGameStages = 1, kGameTypeMap, kGameIsSetup };
enum ListField : uint8_t { kListItems = 1, kListSize };
enum StageField : uint8_t {
  kName = 1, kId, kIdThumb, kIndex, kDescription, kUnlockType, kUnlockPrice, kIsUnlocked, kIsSelected,
  kCount, kCountHit, kUnlockPay, kLevel, kSuccessCount, kBackground, kSaveStep,
};
enum StepField : uint8_t { kStepIndex = 1, kStepStep };
enum OtherField : uint8_t { kValue = 1 };

constexpr std::string_view kGameFields[] = {"", "stages", "typeMap", "isSetupRemoteConfig"};
constexpr std::string_view kListFields[] = {"", "_items", "_size"};
constexpr std::string_view kStageFields[] = {"", "name", "id", "idThumb", "index", "description", "unlockType",
                                             "unlockPrice", "isUnlocked", "isSelected", "count", "countHit",
                                             "unlockPay", "level", "successCount", "background", "saveStep"};
constexpr std::string_view kStepFields[] = {"", "index", "step"};
constexpr std::string_view kOtherFields[] = {"", "value__"};

std::span<const std::string_view> FieldsOf(Kind kind) {
  switch (kind) {
    case kGame: return kGameFields;
    case kStageList: case kStepList: return kListFields;
    case kStage: return kStageFields;
    case kStep: return kStepFields;
    default: return kOtherFields;
  }
}

// How a member's value is read once its class is described. The common shapes (a number into
// its field, a string, an enumeration, a reference) go straight to where they are kept; every
// other shape, and any value that does not come as its member type says, takes the general
// reader, so the two give the same result and the same messages.
enum Op : uint8_t {
  kOpGeneral = 0,
  kOpI32,      // a 32-bit integer into the int32_t at `offset` in the record
  kOpBool,     // a boolean into the bool at `offset`
  kOpSkip,     // a primitive of `offset` bytes the game does not read
  kOpValue,    // an enumeration's value__
  kOpText,     // a string into the std::string at `offset` of a StageData
  kOpOptText,  // a string into the std::optional<std::string> at `offset` of a StageData
  kOpEnum,     // an enumeration value
  kOpRef,      // a reference kept until the message end (a list, its array)
};

struct Member {
  uint8_t type = 0;   // member type kind
  uint8_t prim = 0;   // for primitive members
  uint8_t field = 0;  // the field it fills (0: skipped)
  uint8_t op = kOpGeneral;
  uint16_t offset = 0;
};

struct ClassMeta {
  std::string_view name;  // as in the file
  Kind kind = kOther;
  std::vector<Member> members;
  bool hasValue = false;  // an "other" class with value__: an enumeration
  bool plainEnum = false;  // an enumeration whose one member is value__, a 32-bit integer
};

// A member value kept for after the message end: what a Value is, in half the room.
struct Held {
  int32_t id = 0;
  Value::Kind kind = Value::Absent;
  Held() = default;
  Held(const Value& v) : id(static_cast<int32_t>(v.i)), kind(v.kind) {}  // NOLINT: stored as read
  Value value() const { return {kind, 0, id}; }
};

struct GameRec {
  Held stages;
  int32_t typeMap = -1;
  bool isSetupRemoteConfig = false;
};
struct ListRec {
  Held items;
  int32_t size = 0;
};
struct ArrayRec {
  uint32_t first = 0, count = 0;  // its object slots in Reader::slots_
  int32_t length = 0;
  int32_t firstBad = -1;  // first slot holding something that is not an object reference
  bool single = true;     // one-dimensional and zero-based: what a list's _items must be
};
struct SlotRec {
  int32_t index;
  int32_t id;
};
struct StageRec {
  Held saveStep;
};
// Stages are made in blocks that share one allocation (each record of the result keeps its block
// alive), so a load makes a few dozen allocations instead of one per stage, lays the records out
// in file order, and frees them as quickly. The first block holds as many stages as the file's
// size suggests (at least 16), each later one twice the one before, so the stage with a given
// number is found by arithmetic and a large file's stages nearly always fit its first block: one
// mapping on large pages (LargeMemory) instead of a dozen heap blocks on small pages, each of
// those pages faulted in and zeroed on a first load. A record is made only when its stage is:
// the unused end of the last block is never touched, so it takes no memory.
class StageBlocks {
 public:
  explicit StageBlocks(size_t expected) : first_(std::max<size_t>(kFirst, expected)) {}
  // The stage numbered `count()` (default-initialised: the members' own initialisers).
  StageData& Make() {
    const auto [block, slot] = Place(count_);
    if (block == blocks_.size()) blocks_.push_back(std::make_shared<Block>(first_ << block));
    Block& b = *blocks_[block];
    StageData* s = ::new (static_cast<void*>(b.first + slot)) StageData;
    ++b.made;
    ++count_;
    return *s;
  }
  StageData& operator[](size_t k) const {
    const auto [block, slot] = Place(k);
    return blocks_[block]->first[slot];
  }
  // A handle on stage `k` that keeps its block alive.
  std::shared_ptr<StageData> Share(size_t k) const {
    const auto [block, slot] = Place(k);
    return {blocks_[block], blocks_[block]->first + slot};
  }
  size_t count() const { return count_; }

 private:
  static constexpr size_t kFirst = 16;  // the fewest stages in the first block
  // Block b holds the stages numbered first_ * (2^b - 1) up to first_ * (2^(b+1) - 1).
  std::pair<size_t, size_t> Place(size_t k) const {
    const size_t block = static_cast<size_t>(std::bit_width(k / first_ + 1)) - 1;
    return {block, k - first_ * ((size_t{1} << block) - 1)};
  }
  struct Block {
    explicit Block(size_t stages)
        : first(static_cast<StageData*>(LargeMemory::Allocate(stages * sizeof(StageData)))), capacity(stages) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
      std::destroy_n(first, made);
      LargeMemory::Free(first, capacity * sizeof(StageData));
    }
    StageData* first;
    size_t capacity;
    size_t made = 0;  // the first `made` records are constructed
  };
  size_t first_;
  std::vector<std::shared_ptr<Block>> blocks_;
  size_t count_ = 0;
};

// Where field `field` of `Rec` lies in it.
template <class Rec, class T>
uint16_t OffsetIn(T Rec::*field) {
  const Rec probe{};
  return static_cast<uint16_t>(reinterpret_cast<const char*>(&(probe.*field)) - reinterpret_cast<const char*>(&probe));
}

// The op for `m` of a class of `kind`, once its type and primitive kind are known.
void PlanMember(Kind kind, bool hasValue, Member& m) {
  m.op = kOpGeneral;
  if (m.type == kTypePrimitive) {
    auto number = [&](uint16_t offset) {
      if (m.prim == kPrimInt32) m.op = kOpI32, m.offset = offset;
    };
    auto flag = [&](uint16_t offset) {
      if (m.prim == kPrimBoolean) m.op = kOpBool, m.offset = offset;
    };
    if (m.field == 0) {
      static constexpr uint8_t kSizes[] = {0, 1, 1, 0, 0, 0, 8, 2, 4, 8, 1, 4, 8, 8, 2, 4, 8};  // by kind; 0: not fixed
      if (m.prim < std::size(kSizes) && kSizes[m.prim] != 0) m.op = kOpSkip, m.offset = kSizes[m.prim];
      return;
    }
    switch (kind) {
      case kStage:
        switch (m.field) {
          case kIndex: return number(OffsetIn(static_cast<int32_t StageData::*>(&StageData::index)));
          case kUnlockPrice: return number(OffsetIn(static_cast<int32_t StageData::*>(&StageData::unlockPrice)));
          case kCount: return number(OffsetIn(static_cast<int32_t StageData::*>(&StageData::count)));
          case kCountHit: return number(OffsetIn(static_cast<int32_t StageData::*>(&StageData::countHit)));
          case kUnlockPay: return number(OffsetIn(static_cast<int32_t StageData::*>(&StageData::unlockPay)));
          case kLevel: return number(OffsetIn(&StageData::level));
          case kSuccessCount: return number(OffsetIn(&StageData::successCount));
          case kIsUnlocked: return flag(OffsetIn(static_cast<bool StageData::*>(&StageData::isUnlocked)));
          case kIsSelected: return flag(OffsetIn(static_cast<bool StageData::*>(&StageData::isSelected)));
          default: return;
        }
      case kGame:
        if (m.field == kGameTypeMap) return number(OffsetIn(&GameRec::typeMap));
        if (m.field == kGameIsSetup) return flag(OffsetIn(&GameRec::isSetupRemoteConfig));
        return;
      case kStageList:
      case kStepList:
        if (m.field == kListSize) return number(OffsetIn(&ListRec::size));
        return;
      case kStep:
        if (m.field == kStepIndex) return number(OffsetIn(&StageStepData::index));
        return;
      default:
        if (hasValue && m.field == kValue && m.prim == kPrimInt32) m.op = kOpValue;
        return;
    }
  }
  if (m.field == 0) return;  // what it refers to is checked like any unread reference
  switch (kind) {
    case kStage:
      switch (m.field) {
        case kName: m.op = kOpText, m.offset = OffsetIn(static_cast<std::string StageData::*>(&StageData::name)); return;
        case kId: m.op = kOpText, m.offset = OffsetIn(static_cast<std::string StageData::*>(&StageData::id)); return;
        case kIdThumb: m.op = kOpText, m.offset = OffsetIn(static_cast<std::string StageData::*>(&StageData::idThumb)); return;
        case kDescription:
          m.op = kOpText, m.offset = OffsetIn(static_cast<std::string StageData::*>(&StageData::description));
          return;
        case kBackground: m.op = kOpOptText, m.offset = OffsetIn(&StageData::background); return;
        case kUnlockType: m.op = kOpEnum; return;
        case kSaveStep: m.op = kOpRef; return;
        default: return;
      }
    case kStep:
      if (m.field == kStepStep) m.op = kOpEnum;
      return;
    case kGame:
      if (m.field == kGameStages) m.op = kOpRef, m.offset = OffsetIn(&GameRec::stages);
      return;
    case kStageList:
    case kStepList:
      if (m.field == kListItems) m.op = kOpRef, m.offset = OffsetIn(&ListRec::items);
      return;
    default: return;
  }
}

struct Fixup {
  Kind owner;  // kStage or kStep
  uint8_t field;
  uint32_t index;
  int32_t id;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes)
      : begin_(bytes.data()),
        p_(bytes.data()),
        end_(bytes.data() + bytes.size()),
        ids_(bytes.size()),
        stageData_(bytes.size() / kFileBytesPerStage) {
    // Room for what a file of this size usually holds, so the tables grow once instead of
    // doubling (each doubling would briefly hold both copies). Pages never written to are not
    // resident, so a generous guess costs address space, not memory.
    const size_t n = bytes.size();
    stages_.reserve(n / 160);
    lists_.reserve(n / 160);
    arrays_.reserve(n / 160);
    steps_.reserve(n / 64);
    slots_.reserve(n / 48);
    stack_.reserve(n / 160);
    ids_.Reserve(n / 16);
  }

  std::optional<GameData> Run() {
    // Far beyond any real progress file; it also keeps every table index within its entry.
    if (static_cast<uint64_t>(end_ - begin_) > GameDataFormat::kMaxFileBytes)
      return Nothing(Fail("the file is larger than " + std::to_string(GameDataFormat::kMaxFileBytes) + " bytes"));
    if (!Parse()) return std::nullopt;
    auto data = Resolve();
    if (data && !CheckReferences()) return std::nullopt;
    return data;
  }

  const std::string& error() const { return error_; }

 private:
  // ------------------------------------------------ bytes
  // Failures are rare and build a message: kept out of line, so the readers of bytes and
  // members that call them stay small enough to be inlined where they are used.
  [[gnu::cold, gnu::noinline]] bool Fail(std::string what) {
    if (error_.empty()) error_ = what + " (at byte " + std::to_string(p_ - begin_) + ")";
    return false;
  }
  [[gnu::cold, gnu::noinline]] bool Bad(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }
  static std::nullopt_t Nothing(bool) { return std::nullopt; }
  size_t Remaining() const { return static_cast<size_t>(end_ - p_); }
  [[gnu::always_inline]] bool Need(size_t n) { return Remaining() >= n || Fail("the file is cut short"); }
  [[gnu::always_inline]] bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = *p_++;
    return true;
  }
  [[gnu::always_inline]] bool I32(int32_t& v) {
    if (!Need(4)) return false;
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return true;
  }
  bool Lps(std::string_view& s) {
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      uint8_t b;
      if (!U8(b)) return false;
      if (shift == 28 && (b & 0xF8)) return Fail("a string length is out of range");
      n |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (n > Remaining()) return Fail("a string is longer than the rest of the file");
    s = std::string_view(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  bool Count(int32_t& n, const char* what) {
    if (!I32(n)) return false;
    if (n < 0) return Fail(std::string("negative ") + what);
    return true;
  }

  // ------------------------------------------------ objects
  [[gnu::always_inline]] bool Register(int32_t id, uint32_t entry) {
    if (ids_.Insert(id, entry)) [[likely]] return true;
    return Twice(id);
  }
  [[gnu::cold, gnu::noinline]] bool Twice(int32_t id) { return Fail("object " + std::to_string(id) + " is defined twice"); }
  template <class Table>
  bool Room(const Table& table) {
    return table.size() < kPayloadMask || Fail("the file holds too many objects");
  }

  bool Primitive(uint8_t prim, Value& v) {
    auto fixed = [&](size_t n, bool isSigned) {
      if (!Need(n)) return false;
      uint64_t raw = 0;
      std::memcpy(&raw, p_, n);
      p_ += n;
      if (isSigned && n < 8 && (raw >> (n * 8 - 1)) & 1) raw |= ~uint64_t{0} << (n * 8);
      v.kind = Value::Int;
      v.i = static_cast<int64_t>(raw);
      return true;
    };
    switch (prim) {
      case kPrimInt32: {
        if (!Need(4)) return false;
        int32_t x;
        std::memcpy(&x, p_, 4);
        p_ += 4;
        v.kind = Value::Int;
        v.i = x;
        return true;
      }
      case kPrimBoolean:
        if (!Need(1)) return false;
        v.kind = Value::Bool;
        v.i = *p_++ != 0;
        return true;
      case kPrimByte: return fixed(1, false);
      case kPrimSByte: return fixed(1, true);
      case kPrimInt16: return fixed(2, true);
      case kPrimUInt16: return fixed(2, false);
      case kPrimUInt32: return fixed(4, false);
      case kPrimInt64:
      case kPrimUInt64:
      case kPrimTimeSpan:
      case kPrimDateTime: return fixed(8, true);
      case kPrimSingle:
        if (!Need(4)) return false;
        p_ += 4;
        v.kind = Value::Float;
        return true;
      case kPrimDouble:
        if (!Need(8)) return false;
        p_ += 8;
        v.kind = Value::Float;
        return true;
      case kPrimChar: {  // one UTF-8 encoded character
        uint8_t lead;
        if (!U8(lead)) return false;
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (!Need(extra)) return false;
        p_ += extra;
        v.kind = Value::Int;
        v.i = lead;
        return true;
      }
      case kPrimDecimal: {  // written as text
        std::string_view text;
        if (!Lps(text)) return false;
        v.kind = Value::Null;
        return true;
      }
      case kPrimNull: v.kind = Value::Null; return true;
      default: return Fail("unknown primitive type " + std::to_string(prim));
    }
  }

  static size_t PrimitiveSize(uint8_t prim) {
    switch (prim) {
      case kPrimBoolean: case kPrimByte: case kPrimSByte: case kPrimChar: case kPrimDecimal: return 1;
      case kPrimInt16: case kPrimUInt16: return 2;
      case kPrimInt32: case kPrimUInt32: case kPrimSingle: return 4;
      default: return 8;
    }
  }

  // The primitive kinds a member, an array element or a typed value may declare.
  bool PrimitiveKind(uint8_t& prim) {
    if (!U8(prim)) return false;
    if (prim == 0 || prim == 4 || prim > kPrimUInt64) return Fail("unknown primitive type " + std::to_string(prim));
    return true;
  }

  // Reads a library id and refuses one no earlier library record defined.
  // `what` and `name` say who names it ("class", "StageData"), for the message.
  bool LibraryRef(std::string_view what, std::string_view name) {
    int32_t lib;
    if (!I32(lib)) return false;
    if (lastLibrary_ && lib == *lastLibrary_) return true;  // nearly always the one library of the game
    if (!libraries_.contains(lib))
      return Fail(std::string(what) + " " + std::string(name) + " names library " + std::to_string(lib) +
                  ", which the file never defines");
    lastLibrary_ = lib;
    return true;
  }
  bool LibraryRecord() {
    int32_t id;
    std::string_view name;
    if (!I32(id) || !Lps(name)) return false;
    if (!libraries_.insert(id).second) return Fail("library " + std::to_string(id) + " is defined twice");
    return true;
  }

  // The extra bytes a member (or array element) type carries.
  bool TypeExtra(uint8_t type, uint8_t& prim) {
    std::string_view name;
    switch (type) {
      case kTypePrimitive:
      case kTypePrimitiveArray: return PrimitiveKind(prim);
      case kTypeSystemClass: return Lps(name);
      case kTypeClass: return Lps(name) && LibraryRef("type", name);
      case kTypeString: case kTypeObject: case kTypeObjectArray: case kTypeStringArray: return true;
      default: return Fail("unknown member type " + std::to_string(type));
    }
  }

  // A save file describes about eight classes and refers to them once per object: the first
  // few are found by a scan of a small array, the rest through the map.
  [[gnu::always_inline]] const ClassMeta* FindMeta(int32_t id) {
    // Two slots per id, so two classes in use together never push each other out.
    const size_t slot = ((static_cast<uint32_t>(id) * 0x9E3779B1u) >> (32 - kMetaCacheBits)) & ~size_t{1};
    MetaRef* pair = &metaCache_[slot];
    if (pair[0].meta && pair[0].id == id) [[likely]] return pair[0].meta;
    if (pair[1].meta && pair[1].id == id) return pair[1].meta;
    const ClassMeta* meta = FindMetaSlow(id);
    if (meta) pair[pair[0].meta ? 1 : 0] = {id, meta};
    return meta;
  }
  [[gnu::noinline]] const ClassMeta* FindMetaSlow(int32_t id) const {
    for (const MetaRef& m : firstMetas_)
      if (m.id == id) return m.meta;
    if (firstMetas_.size() < kFirstMetas) return nullptr;
    auto it = metaIds_.find(id);
    return it == metaIds_.end() ? nullptr : &metas_[it->second];
  }

  bool DescribeClass(uint8_t tag, int32_t& id, const ClassMeta*& out) {
    ClassMeta m;
    int32_t count;
    if (!I32(id) || !Lps(m.name) || !Count(count, "member count")) return false;
    if (static_cast<size_t>(count) > Remaining()) return Fail("member count larger than the file");
    const std::string simple = SimpleName(m.name);
    m.kind = simple == "StageData"             ? kStage
             : simple == "StageStepData"       ? kStep
             : simple == "GameData"            ? kGame
             : simple == "List<StageData>"     ? kStageList
             : simple == "List<StageStepData>" ? kStepList
                                               : kOther;
    const auto known = FieldsOf(m.kind);
    uint32_t seen = 0;  // codes already given: a repeated name keeps its first member
    m.members.resize(static_cast<size_t>(count));
    for (Member& member : m.members) {
      std::string_view name;
      if (!Lps(name)) return false;
      for (size_t k = 1; k < known.size(); ++k)
        if (known[k] == name && !(seen & (1u << k))) {
          member.field = static_cast<uint8_t>(k);
          seen |= 1u << k;
          break;
        }
    }
    m.hasValue = m.kind == kOther && (seen & (1u << kValue));
    if (tag == kClassWithMembersAndTypes || tag == kSystemClassWithMembersAndTypes) {
      for (Member& member : m.members)
        if (!U8(member.type)) return false;
      for (Member& member : m.members)
        if (!TypeExtra(member.type, member.prim)) return false;
    } else {
      // Without member types every value is a record of its own (numbers as typed primitives).
      for (Member& member : m.members) member.type = kTypeObject;
    }
    for (Member& member : m.members) PlanMember(m.kind, m.hasValue, member);
    m.plainEnum = m.hasValue && m.members.size() == 1 && m.members[0].op == kOpValue;
    if ((tag == kClassWithMembersAndTypes || tag == kClassWithMembers) && !LibraryRef("class", m.name))
      return false;
    if (!metaIds_.emplace(id, metas_.size()).second) return Fail("object " + std::to_string(id) + " is defined twice");
    metas_.push_back(std::move(m));
    out = &metas_.back();
    if (firstMetas_.size() < kFirstMetas) firstMetas_.push_back({id, out});
    return true;
  }

  // The record a member of a class of `kind` fills (null for an enumeration or another class).
  char* RecordBase(Kind kind, uint32_t index) {
    switch (kind) {
      case kStage: return reinterpret_cast<char*>(&stageData_[index]);
      case kGame: return reinterpret_cast<char*>(&games_[index]);
      case kStageList:
      case kStepList: return reinterpret_cast<char*>(&lists_[index]);
      case kStep: return reinterpret_cast<char*>(&steps_[index]);
      default: return nullptr;
    }
  }

  // Reads one member's value by its op when the bytes come as the op expects; kGeneral leaves
  // the bytes untouched for the general reader.
  enum FastResult { kDone, kFailed, kGeneral };
  [[gnu::always_inline]] FastResult Fast(const Member& member, const ClassMeta& meta, uint32_t index, char*& base,
                                         Value& enumValue, int depth) {
    auto done = [](bool ok) { return ok ? kDone : kFailed; };
    switch (member.op) {
      case kOpI32:
        if (Remaining() < 4) return kGeneral;
        std::memcpy(base + member.offset, p_, 4);
        p_ += 4;
        return kDone;
      case kOpBool:
        if (Remaining() < 1) return kGeneral;
        *reinterpret_cast<bool*>(base + member.offset) = *p_++ != 0;
        return kDone;
      case kOpSkip:
        if (Remaining() < member.offset) return kGeneral;
        p_ += member.offset;
        return kDone;
      case kOpValue: {
        int32_t x;
        if (!Ahead(x, 0)) return kGeneral;
        p_ += 4;
        enumValue = {Value::Int, 0, x};
        return kDone;
      }
      case kOpText:
      case kOpOptText: {
        Value v;
        if (!FastString(v)) return error_.empty() ? kGeneral : kFailed;
        std::string* text = member.op == kOpText ? reinterpret_cast<std::string*>(base + member.offset) : nullptr;
        auto* optText = member.op == kOpOptText ? reinterpret_cast<std::optional<std::string>*>(base + member.offset) : nullptr;
        if (v.kind == Value::Ref) {  // a string already read (nearly always): straight in
          const uint32_t e = v.entry ? v.entry : ids_.Find(static_cast<int32_t>(v.i));
          if (KindOf(e) == kString) {
            AssignText(text ? *text : optText->emplace(), Text(PayloadOf(e)));
            return kDone;
          }
        }
        return done(StringMember(kStage, index, member.field, &meta, v, text, optText));
      }
      case kOpEnum: {
        // The usual shape: a record of an enumeration class described before, value__ alone.
        int32_t id, metadataId, value;
        if (Remaining() >= 13 && *p_ == kClassWithId && depth < kMaxDepth && others_.size() < kPayloadMask) {
          std::memcpy(&id, p_ + 1, 4);
          std::memcpy(&metadataId, p_ + 5, 4);
          const ClassMeta* valueMeta = FindMeta(metadataId);
          if (valueMeta && valueMeta->plainEnum) {
            std::memcpy(&value, p_ + 9, 4);
            p_ += 13;
            if (!Register(id, EnumEntry({Value::Int, 0, value}))) return kFailed;
            if (meta.kind == kStep) steps_[index].step = value;
            else stageData_[index].unlockType = static_cast<UnlockType>(value);
            return kDone;
          }
        }
        if (Remaining() < 1 || *p_ != kClassWithId || depth >= kMaxDepth) return kGeneral;
        ++p_;
        Value v;
        if (!ClassRecord(kClassWithId, v, depth + 1)) return kFailed;
        base = RecordBase(meta.kind, index);  // the nested record may have moved the tables
        if (meta.kind == kStep) return done(EnumMember(kStep, index, member.field, &meta, v, steps_[index].step));
        int32_t t = static_cast<int32_t>(stageData_[index].unlockType);
        if (!EnumMember(kStage, index, member.field, &meta, v, t)) return kFailed;
        stageData_[index].unlockType = static_cast<UnlockType>(t);
        return kDone;
      }
      case kOpRef: {
        Held held;
        if (Remaining() >= 5 && *p_ == kMemberReference) {
          std::memcpy(&held.id, p_ + 1, 4);
          held.kind = Value::Ref;
          p_ += 5;
        } else if (Remaining() >= 1 && *p_ == kObjectNull) {
          held.kind = Value::Null;
          ++p_;
        } else {
          return kGeneral;
        }
        if (meta.kind == kStage) stages_[index].saveStep = held;
        else *reinterpret_cast<Held*>(base + member.offset) = held;
        return kDone;
      }
      default: return kGeneral;
    }
  }
  // The 32-bit integer `skip` bytes ahead, when the bytes hold it.
  bool Ahead(int32_t& x, size_t skip) const {
    if (Remaining() < skip + 4) return false;
    std::memcpy(&x, p_ + skip, 4);
    return true;
  }
  // A string member's record when it is one of the three a string comes as (a new string, a
  // reference, null); false with no error when it is another.
  bool FastString(Value& v) {
    if (Remaining() < 1) return false;
    switch (*p_) {
      case kObjectString: ++p_; return StringRecord(v);
      case kMemberReference: {
        int32_t id;
        if (!Ahead(id, 1)) return false;
        p_ += 5;
        v = {Value::Ref, 0, id};
        return true;
      }
      case kObjectNull: ++p_; v.kind = Value::Null; return true;
      default: return false;
    }
  }

  bool ClassRecord(uint8_t tag, Value& out, int depth) {
    int32_t id;
    const ClassMeta* meta = nullptr;
    if (tag == kClassWithId) {
      int32_t metadataId;
      if (!I32(id) || !I32(metadataId)) return false;
      meta = FindMeta(metadataId);
      if (!meta) return Fail("object " + std::to_string(id) + " refers to undescribed class " + std::to_string(metadataId));
    } else if (!DescribeClass(tag, id, meta)) {
      return false;
    }

    // The object exists from its record's start; enumeration values once their value is read.
    uint32_t index = 0;
    switch (meta->kind) {
      case kGame: index = static_cast<uint32_t>(games_.size()); games_.emplace_back(); break;
      case kStageList:
      case kStepList: index = static_cast<uint32_t>(lists_.size()); lists_.emplace_back(); break;
      case kStage:
        index = static_cast<uint32_t>(stages_.size());
        stageData_.Make();
        stages_.emplace_back();
        break;
      case kStep: index = static_cast<uint32_t>(steps_.size()); steps_.emplace_back(); break;
      default: index = static_cast<uint32_t>(others_.size()); if (!meta->hasValue) others_.push_back(meta); break;
    }
    if (index >= kPayloadMask) return Fail("the file holds too many objects");
    if (!meta->hasValue && !Register(id, MakeEntry(meta->kind, index))) return false;

    Value enumValue;
    char* base = RecordBase(meta->kind, index);
    for (const Member& member : meta->members) {
      switch (Fast(member, *meta, index, base, enumValue, depth)) {
        case kDone: continue;
        case kFailed: return false;
        case kGeneral: break;
      }
      const auto at = static_cast<uint32_t>(p_ - begin_);
      Value v;
      if (member.type == kTypePrimitive) {
        // The two kinds every record of the game uses, without the general decoder.
        if (member.prim == kPrimInt32 && Remaining() >= 4) {
          int32_t x;
          std::memcpy(&x, p_, 4);
          p_ += 4;
          v = {Value::Int, 0, x};
        } else if (member.prim == kPrimBoolean && Remaining() >= 1) {
          v = {Value::Bool, 0, *p_++ != 0};
        } else if (!Primitive(member.prim, v)) {
          return false;
        }
      } else {
        uint8_t t;
        if (!U8(t)) return false;
        // Strings, references, nulls and enumeration values of known classes (nearly every
        // member that is not a number) without the general record reader.
        if (t == kObjectString) {
          if (!StringRecord(v)) return false;
        } else if (t == kMemberReference && Remaining() >= 4) {
          int32_t ref;
          std::memcpy(&ref, p_, 4);
          p_ += 4;
          v = {Value::Ref, 0, ref};
        } else if (t == kObjectNull) {
          v.kind = Value::Null;
        } else if (t == kClassWithId && depth < kMaxDepth) {
          if (!ClassRecord(t, v, depth + 1)) return false;
        } else if (!Record(t, v, depth + 1)) {
          return false;
        }
      }
      base = RecordBase(meta->kind, index);  // a nested record may have moved the tables
      const uint8_t field = member.field;
      if (field == 0) {
        if (v.kind == Value::Ref && v.entry == 0) unread_.push_back({static_cast<int32_t>(v.i), at});
        continue;
      }
      switch (meta->kind) {
        case kGame: if (!SetGame(games_[index], *meta, field, v)) return false; break;
        case kStageList:
        case kStepList: if (!SetList(lists_[index], *meta, field, v)) return false; break;
        case kStage: if (!SetStage(index, *meta, field, v)) return false; break;
        case kStep: if (!SetStep(index, *meta, field, v)) return false; break;
        default: enumValue = v; break;
      }
    }
    uint32_t entry = MakeEntry(meta->kind, index);
    if (meta->hasValue) {
      entry = EnumEntry(enumValue);
      if (!Register(id, entry)) return false;
    }
    out = {Value::Ref, entry, id};
    return true;
  }

  uint32_t EnumEntry(const Value& v) {
    if (v.kind != Value::Int || v.i < INT32_MIN || v.i > INT32_MAX) return MakeEntry(kBadEnum, 0);
    if (v.i >= -kSmallEnumBias && v.i < kSmallEnumBias)
      return MakeEntry(kSmallEnum, static_cast<uint32_t>(v.i + kSmallEnumBias));
    bigEnums_.push_back(static_cast<int32_t>(v.i));
    return MakeEntry(kBigEnum, static_cast<uint32_t>(bigEnums_.size() - 1));
  }

  // ------------------------------------------------ members
  std::string FieldName(const ClassMeta& meta, uint8_t field) const {
    return std::string(meta.name) + "." + std::string(FieldsOf(meta.kind)[field]);
  }
  [[gnu::cold, gnu::noinline]] bool BadField(const ClassMeta& meta, uint8_t field, const char* what) {
    return Bad(FieldName(meta, field) + what);
  }
  bool Int(const ClassMeta& meta, uint8_t field, const Value& v, int32_t& out) {
    if (v.kind != Value::Int || v.i < INT32_MIN || v.i > INT32_MAX) return BadField(meta, field, " is not a 32-bit integer");
    out = static_cast<int32_t>(v.i);
    return true;
  }
  bool Bool(const ClassMeta& meta, uint8_t field, const Value& v, bool& out) {
    if (v.kind != Value::Bool) return BadField(meta, field, " is not a boolean");
    out = v.i != 0;
    return true;
  }

  bool SetGame(GameRec& g, const ClassMeta& meta, uint8_t field, const Value& v) {
    switch (field) {
      case kGameStages: g.stages = v; return true;
      case kGameTypeMap: return Int(meta, field, v, g.typeMap);
      default: return Bool(meta, field, v, g.isSetupRemoteConfig);
    }
  }
  bool SetList(ListRec& l, const ClassMeta& meta, uint8_t field, const Value& v) {
    if (field == kListItems) {
      l.items = v;
      return true;
    }
    return Int(meta, field, v, l.size);
  }

  // The string a member refers to: now when it is already known, else after the message end.
  // `target` is null for a member that must be a string but has no place to go.
  bool StringMember(Kind owner, uint32_t index, uint8_t field, const ClassMeta* meta, const Value& v,
                    std::string* target, std::optional<std::string>* optTarget) {
    if (v.kind == Value::Null) {
      if (optTarget) optTarget->reset();
      else target->clear();
      return true;
    }
    if (v.kind != Value::Ref) return Bad(Where(owner, meta, field) + " is not an object");
    const int32_t id = static_cast<int32_t>(v.i);
    const uint32_t e = v.entry ? v.entry : ids_.Find(id);
    if (e == 0) {
      fixups_.push_back({owner, field, index, id});
      return true;
    }
    if (KindOf(e) != kString) return Bad(Where(owner, meta, field) + " is not a string");
    const std::string_view s = Text(PayloadOf(e));
    AssignText(optTarget ? optTarget->emplace() : *target, s);
    return true;
  }
  // Text as .NET decodes it: short plain ASCII (nearly every key and name) goes straight in.
  static void AssignText(std::string& out, std::string_view s) {
    const size_t n = s.size();
    if (n == 0) {
      out.clear();
      return;
    }
    if (n <= 16) {
      uint64_t a = 0, b = 0;  // the first and the last bytes, overlapping
      if (n >= 8) {
        std::memcpy(&a, s.data(), 8);
        std::memcpy(&b, s.data() + n - 8, 8);
      } else if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, s.data(), 4);
        std::memcpy(&y, s.data() + n - 4, 4);
        a = x, b = y;
      } else {
        for (size_t i = 0; i < n; ++i) a |= static_cast<uint8_t>(s[i]);
      }
      if (((a | b) & 0x8080808080808080ull) == 0) {
        out.assign(s.data(), n);
        return;
      }
    }
    AssignUtf8AsDotNet(out, s);
  }
  // The value of the enumeration a member refers to; `deferred` when it is not known yet.
  bool EnumMember(Kind owner, uint32_t index, uint8_t field, const ClassMeta* meta, const Value& v, int32_t& out) {
    if (v.kind != Value::Ref) return Bad(Where(owner, meta, field) + " is not an object");
    const int32_t id = static_cast<int32_t>(v.i);
    const uint32_t e = v.entry ? v.entry : ids_.Find(id);
    if (e == 0) {
      fixups_.push_back({owner, field, index, id});
      return true;
    }
    return EnumValue(owner, meta, field, e, out);
  }
  bool EnumValue(Kind owner, const ClassMeta* meta, uint8_t field, uint32_t e, int32_t& out) {
    switch (KindOf(e)) {
      case kSmallEnum: out = static_cast<int32_t>(PayloadOf(e)) - kSmallEnumBias; return true;
      case kBigEnum: out = bigEnums_[PayloadOf(e)]; return true;
      case kBadEnum: return Bad(Where(owner, meta, field) + " has a value__ that is not a 32-bit integer");
      case kString:
      case kArray: return Bad(Where(owner, meta, field) + " is not an enumeration value");
      default: return Bad(Where(owner, meta, field) + " has no value__");
    }
  }
  std::string Where(Kind owner, const ClassMeta* meta, uint8_t field) const {
    if (meta) return FieldName(*meta, field);
    return std::string(owner == kStage ? "StageData." : "StageStepData.") + std::string(FieldsOf(owner)[field]);
  }

  bool SetStage(uint32_t index, const ClassMeta& meta, uint8_t field, const Value& v) {
    StageData& s = stageData_[index];
    switch (field) {
      case kName: return StringMember(kStage, index, field, &meta, v, &s.name, nullptr);
      case kId: return StringMember(kStage, index, field, &meta, v, &s.id, nullptr);
      case kIdThumb: return StringMember(kStage, index, field, &meta, v, &s.idThumb, nullptr);
      case kDescription: return StringMember(kStage, index, field, &meta, v, &s.description, nullptr);
      case kBackground: return StringMember(kStage, index, field, &meta, v, nullptr, &s.background);
      case kIndex: return Int(meta, field, v, s.index);
      case kUnlockType: {
        int32_t t = static_cast<int32_t>(s.unlockType);
        if (!EnumMember(kStage, index, field, &meta, v, t)) return false;
        s.unlockType = static_cast<UnlockType>(t);
        return true;
      }
      case kUnlockPrice: return Int(meta, field, v, s.unlockPrice);
      case kIsUnlocked: return Bool(meta, field, v, s.isUnlocked);
      case kIsSelected: return Bool(meta, field, v, s.isSelected);
      case kCount: return Int(meta, field, v, s.count);
      case kCountHit: return Int(meta, field, v, s.countHit);
      case kUnlockPay: return Int(meta, field, v, s.unlockPay);
      case kLevel: return Int(meta, field, v, s.level);
      case kSuccessCount: return Int(meta, field, v, s.successCount);
      default:  // kSaveStep
        stages_[index].saveStep = v;
        return true;
    }
  }
  bool SetStep(uint32_t index, const ClassMeta& meta, uint8_t field, const Value& v) {
    if (field == kStepIndex) return Int(meta, field, v, steps_[index].index);
    return EnumMember(kStep, index, field, &meta, v, steps_[index].step);
  }

  // ------------------------------------------------ arrays
  // Every array kind the format has: single, jagged and rectangular, with or without lower
  // bounds. Only single-dimensional zero-based arrays (kinds 0 and 1, rank 1) can be a list's
  // _items; the others are read past, their references checked like any other.
  bool ArrayRecord(uint8_t tag, Value& out, int depth) {
    int32_t id = 0, length = 0;  // both read below before any use
    bool single = true;
    uint8_t elementType = kTypeObject, prim = 0;
    if (tag == kBinaryArray) {
      uint8_t kind;
      int32_t rank;
      if (!I32(id) || !U8(kind) || !I32(rank)) return false;
      if (kind > kArrayRectangularOffset) return Fail("unknown array kind " + std::to_string(kind));
      const bool rectangular = kind == kArrayRectangular || kind == kArrayRectangularOffset;
      if (rank < 1 || rank > 32 || (!rectangular && rank != 1))
        return Fail("an array of kind " + std::to_string(kind) + " cannot have rank " + std::to_string(rank));
      int64_t elements = 1;
      for (int32_t r = 0; r < rank; ++r) {
        int32_t n;
        if (!Count(n, "array length")) return false;
        elements *= n;
        if (elements > INT32_MAX) return Fail("an array holds more than 2147483647 elements");
      }
      length = static_cast<int32_t>(elements);
      if (kind >= kArraySingleOffset) {
        for (int32_t r = 0; r < rank; ++r) {
          int32_t lowerBound;
          if (!I32(lowerBound)) return false;
        }
      }
      single = kind == kArraySingle || kind == kArrayJagged;
      if (!U8(elementType)) return false;
      if (elementType > kTypePrimitiveArray) return Fail("unknown array element type " + std::to_string(elementType));
      if (!TypeExtra(elementType, prim)) return false;
      if (elementType == kTypePrimitiveArray) elementType = kTypeObject;
    } else {
      if (!I32(id) || !Count(length, "array length")) return false;
      if (tag == kArraySinglePrimitive) {
        elementType = kTypePrimitive;
        if (!PrimitiveKind(prim)) return false;
      }
    }
    const uint32_t index = static_cast<uint32_t>(arrays_.size());
    if (!Room(arrays_) || !Register(id, MakeEntry(kArray, index))) return false;
    arrays_.push_back({0, 0, length, -1, single});
    if (elementType == kTypePrimitive) {
      if (static_cast<size_t>(length) * PrimitiveSize(prim) > Remaining())
        return Fail("an array is longer than the rest of the file");
      for (int32_t i = 0; i < length; ++i) {
        Value v;
        if (!Primitive(prim, v)) return false;
      }
      if (length > 0) arrays_[index].firstBad = 0;
    } else {
      // Slots gather on a stack so that arrays nested in this one keep theirs apart.
      const size_t base = stack_.size();
      int32_t firstBad = -1;
      for (int32_t i = 0; i < length;) {
        uint8_t t;
        if (!U8(t)) return false;
        while (t == kBinaryLibrary)  // a library named before the element that first needs it
          if (!LibraryRecord() || !U8(t)) return false;
        if (t == kObjectNullMultiple256 || t == kObjectNullMultiple) {
          int32_t n;
          if (t == kObjectNullMultiple256) {
            uint8_t b;
            if (!U8(b)) return false;
            n = b;
          } else if (!Count(n, "null run")) {
            return false;
          }
          if (n > length - i) return Fail("a null run goes past the end of its array");
          i += n;
          continue;
        }
        const auto at = static_cast<uint32_t>(p_ - begin_ - 1);
        Value v;
        if (t == kMemberReference && Remaining() >= 4) {  // nearly every element
          int32_t ref;
          std::memcpy(&ref, p_, 4);
          p_ += 4;
          v = {Value::Ref, 0, ref};
        } else if (!Record(t, v, depth + 1)) {
          return false;
        }
        if (!single) {
          if (v.kind == Value::Ref) unread_.push_back({static_cast<int32_t>(v.i), at});
        } else if (v.kind == Value::Ref) {
          stack_.push_back({i, static_cast<int32_t>(v.i)});
        } else if (v.kind != Value::Null && firstBad < 0) {
          firstBad = i;
        }
        ++i;
      }
      ArrayRec& a = arrays_[index];
      a.first = static_cast<uint32_t>(slots_.size());
      a.count = static_cast<uint32_t>(stack_.size() - base);
      a.firstBad = firstBad;
      slots_.insert(slots_.end(), stack_.begin() + static_cast<std::ptrdiff_t>(base), stack_.end());
      stack_.resize(base);
    }
    out = {Value::Ref, 0, id};
    return true;
  }

  // ------------------------------------------------ remoting messages
  // A method call or return (what .NET remoting sends; never a save file's root) is read past
  // at the top level: its inline values here, the rest in ordinary records that follow.
  enum : int32_t { kArgsInline = 0x2, kContextInline = 0x20, kReturnValueInline = 0x800 };

  bool ValueWithCode() {
    uint8_t prim;
    if (!U8(prim)) return false;
    if (prim == kPrimString) {
      std::string_view text;
      return Lps(text);
    }
    Value v;
    return Primitive(prim, v);
  }
  bool StringValueWithCode(const char* what) {
    uint8_t prim;
    std::string_view text;
    if (!U8(prim)) return false;
    if (prim != kPrimString) return Fail(std::string(what) + " is not a string");
    return Lps(text);
  }
  bool MethodMessage(uint8_t tag) {
    int32_t flags;
    if (!I32(flags)) return false;
    if (tag == kMethodCall) {
      if (!StringValueWithCode("the method name") || !StringValueWithCode("the type name")) return false;
    } else if ((flags & kReturnValueInline) && !ValueWithCode()) {
      return false;
    }
    if ((flags & kContextInline) && !StringValueWithCode("the call context")) return false;
    if (flags & kArgsInline) {
      int32_t n;
      if (!Count(n, "argument count")) return false;
      if (static_cast<size_t>(n) > Remaining()) return Fail("more arguments than the rest of the file holds");
      for (int32_t i = 0; i < n; ++i)
        if (!ValueWithCode()) return false;
    }
    return true;
  }

  // ------------------------------------------------ records
  // A string's text from where its length prefix stands in the file (read and checked when
  // its record was).
  std::string_view Text(uint32_t at) const {
    const uint8_t* p = begin_ + at;
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = *p++;
      n |= static_cast<size_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    return {reinterpret_cast<const char*>(p), n};
  }

  bool StringRecord(Value& out) {
    int32_t id;
    std::string_view text;
    if (!I32(id)) return false;
    // The entry holds the offset itself: files larger than its payload never get this far.
    const auto at = static_cast<uint32_t>(p_ - begin_);
    if (!Lps(text)) return false;
    const uint32_t entry = MakeEntry(kString, at);
    if (!Register(id, entry)) return false;
    out = {Value::Ref, entry, id};
    return true;
  }

  bool Record(uint8_t tag, Value& out, int depth) {
    if (depth > kMaxDepth) return Fail("objects nest too deeply");
    for (;;) {
      switch (tag) {
        case kObjectString: return StringRecord(out);
        case kMemberReference: {
          int32_t id;
          if (!I32(id)) return false;
          out = {Value::Ref, 0, id};
          return true;
        }
        case kObjectNull: out.kind = Value::Null; return true;
        case kMemberPrimitiveTyped: {
          uint8_t prim;
          return U8(prim) && Primitive(prim, out);
        }
        case kClassWithId:
        case kClassWithMembers:
        case kSystemClassWithMembers:
        case kClassWithMembersAndTypes:
        case kSystemClassWithMembersAndTypes: return ClassRecord(tag, out, depth);
        case kBinaryArray:
        case kArraySinglePrimitive:
        case kArraySingleObject:
        case kArraySingleString: return ArrayRecord(tag, out, depth);
        case kBinaryLibrary:  // names a library before the record that first needs it
          if (!LibraryRecord() || !U8(tag)) return false;
          continue;
        case kObjectNullMultiple256:
        case kObjectNullMultiple: return Fail("a null run stands outside an array");
        case kMethodCall:
        case kMethodReturn: return Fail("a method call or return stands inside an object");
        case kMessageEnd: return Fail("the message ends inside an object");
        case kHeader: return Fail("a second serialization header");
        default: return Fail("unknown record type " + std::to_string(tag));
      }
    }
  }

  bool Parse() {
    uint8_t tag;
    if (!U8(tag)) return Fail("the file is empty");
    if (tag != kHeader) return Fail("not a save file (no serialization header)");
    int32_t headerId, major, minor;
    if (!I32(rootId_) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
    if (major != 1 || minor != 0) return Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    for (;;) {
      if (Remaining() == 0) return Fail("the file ends before the message end record");
      U8(tag);
      if (tag == kMessageEnd) return true;  // what follows is not part of the message
      if (tag == kBinaryLibrary) {
        if (!LibraryRecord()) return false;
        continue;
      }
      if (tag == kMemberReference) return Fail("a reference stands at the top level, outside any object");
      if (tag == kMethodCall || tag == kMethodReturn) {
        if (!MethodMessage(tag)) return false;
        continue;
      }
      Value v;
      if (tag == kClassWithId) {  // nearly every record of a save file
        if (!ClassRecord(tag, v, 0)) return false;
        continue;
      }
      if (!Record(tag, v, 0)) return false;
      if (v.kind != Value::Ref) return Fail("unexpected record " + std::to_string(tag) + " at the top level");
    }
  }

  // ------------------------------------------------ after the message end
  static std::string Describe(uint32_t e, const std::vector<const ClassMeta*>& others) {
    switch (KindOf(e)) {
      case kString: return "a string";
      case kArray: return "an array";
      case kGame: return "class GameData";
      case kStageList: return "class List<StageData>";
      case kStepList: return "class List<StageStepData>";
      case kStage: return "class StageData";
      case kStep: return "class StageStepData";
      case kSmallEnum: case kBigEnum: case kBadEnum: return "an enumeration value";
      default: return "class " + std::string(others[PayloadOf(e)]->name);
    }
  }
  // The entry `v` refers to, or 0 after saying what is wrong with it.
  template <class WhereFn>
  uint32_t Target(const Value& v, WhereFn&& where) {
    if (v.kind != Value::Ref) return Bad(where() + " is not an object"), 0;
    const uint32_t e = ids_.Find(static_cast<int32_t>(v.i));
    if (e == 0) Bad(where() + " refers to object " + std::to_string(v.i) + ", which the file never defines");
    return e;
  }

  // Calls each(index in the element table) for the elements of the list `v` refers to, after
  // reserve(how many there are at most).
  template <class Reserve, class Each>
  bool List(const Value& v, Kind listKind, Kind elementKind, std::string_view whereText, Reserve&& reserve,
            Each&& each) {
    auto where = [whereText] { return std::string(whereText); };
    const char* element = elementKind == kStage ? "StageData" : "StageStepData";
    const uint32_t le = Target(v, where);
    if (le == 0) return false;
    if (KindOf(le) != listKind) return Bad(where() + " is " + Describe(le, others_) + ", not List<" + element + ">");
    const ListRec& list = lists_[PayloadOf(le)];
    if (list.items.kind == Value::Absent || list.items.kind == Value::Null) {
      if (list.size != 0) return Bad(where() + " has elements but no _items");
      return true;
    }
    const uint32_t ae = Target(list.items.value(), [&] { return where() + "._items"; });
    if (ae == 0) return false;
    if (KindOf(ae) != kArray) return Bad(where() + "._items is not an array");
    const ArrayRec& array = arrays_[PayloadOf(ae)];
    if (!array.single) return Bad(where() + "._items is not a one-dimensional array");
    if (list.size < 0 || list.size > array.length) return Bad(where() + "._size is outside its array");
    reserve(std::min<size_t>(static_cast<size_t>(list.size), array.count));
    for (uint32_t k = array.first; k < array.first + array.count; ++k) {
      const SlotRec slot = slots_[k];
      if (slot.index >= list.size) break;  // capacity past the element count
      if (array.firstBad >= 0 && array.firstBad < slot.index) break;
      auto at = [&] { return where() + "[" + std::to_string(slot.index) + "]"; };
      const uint32_t e = Target({Value::Ref, 0, slot.id}, at);
      if (e == 0) return false;
      if (KindOf(e) != elementKind) return Bad(at() + " is " + Describe(e, others_) + ", not " + element);
      each(PayloadOf(e));
    }
    if (array.firstBad >= 0 && array.firstBad < list.size)
      return Bad(where() + "[" + std::to_string(array.firstBad) + "] is not an object");
    return true;
  }

  bool ApplyFixups() {
    for (const Fixup& f : fixups_) {
      const uint32_t e = ids_.Find(f.id);
      const std::string where = Where(f.owner, nullptr, f.field);
      if (e == 0) return Bad(where + " refers to object " + std::to_string(f.id) + ", which the file never defines");
      if (f.owner == kStep) {
        if (!EnumValue(kStep, nullptr, f.field, e, steps_[f.index].step)) return false;
        continue;
      }
      StageData& s = stageData_[f.index];
      if (f.field == kUnlockType) {
        int32_t t;
        if (!EnumValue(kStage, nullptr, f.field, e, t)) return false;
        s.unlockType = static_cast<UnlockType>(t);
        continue;
      }
      if (KindOf(e) != kString) return Bad(where + " is not a string");
      const std::string_view text = Text(PayloadOf(e));
      switch (f.field) {
        case kName: AssignUtf8AsDotNet(s.name, text); break;
        case kId: AssignUtf8AsDotNet(s.id, text); break;
        case kIdThumb: AssignUtf8AsDotNet(s.idThumb, text); break;
        case kDescription: AssignUtf8AsDotNet(s.description, text); break;
        default: AssignUtf8AsDotNet(s.background.emplace(), text); break;
      }
    }
    return true;
  }

  // Every reference in the message, also in members and objects the game does not read, names
  // an object the message defines: .NET refuses a file otherwise, and so does the game. What
  // Resolve followed is known good; this looks at the rest.
  bool CheckReferences() {
    auto bad = [](int32_t id, const std::string& where) {
      return "the reference " + where + " points to object " + std::to_string(id) + ", which the file never defines";
    };
    for (const RefUse& r : unread_)
      if (ids_.Find(r.id) == 0) return Bad(bad(r.id, "at byte " + std::to_string(r.at)));
    for (const SlotRec& slot : slots_)
      if (ids_.Find(slot.id) == 0) return Bad(bad(slot.id, "in an array's slot " + std::to_string(slot.index)));
    for (const ListRec& list : lists_)
      if (list.items.kind == Value::Ref && ids_.Find(list.items.id) == 0) return Bad(bad(list.items.id, "in a list's _items"));
    for (const GameRec& game : games_)
      if (game.stages.kind == Value::Ref && ids_.Find(game.stages.id) == 0) return Bad(bad(game.stages.id, "in GameData.stages"));
    return true;
  }

  std::optional<GameData> Resolve() {
    if (!ApplyFixups()) return std::nullopt;
    for (size_t k = 0; k < stages_.size(); ++k) {
      const Held& saveStep = stages_[k].saveStep;
      if (saveStep.kind == Value::Absent) continue;
      StageData& stage = stageData_[k];
      if (saveStep.kind == Value::Null) {
        stage.saveStep.reset();
        continue;
      }
      auto& steps = stage.saveStep.emplace();
      if (!List(
              saveStep.value(), kStepList, kStep, "StageData.saveStep", [&](size_t n) { steps.reserve(n); },
              [&](uint32_t step) { steps.push_back(steps_[step]); }))
        return std::nullopt;
    }
    const uint32_t root = Target({Value::Ref, 0, rootId_}, [] { return std::string("the root"); });
    if (root == 0) return std::nullopt;
    if (KindOf(root) != kGame) return Nothing(Bad("the root is " + Describe(root, others_) + ", not GameData"));
    const GameRec& g = games_[PayloadOf(root)];
    GameData data;
    data.typeMap = g.typeMap;
    data.isSetupRemoteConfig = g.isSetupRemoteConfig;
    if (g.stages.kind != Value::Absent && g.stages.kind != Value::Null) {
      const Value stages = g.stages.value();
      if (!List(
              stages, kStageList, kStage, "GameData.stages", [&](size_t n) { data.stages.reserve(n); },
              [&](uint32_t k) { data.stages.push_back(stageData_.Share(k)); }))
        return std::nullopt;
    }
    return data;
  }

  struct MetaRef {
    int32_t id = 0;
    const ClassMeta* meta = nullptr;
  };
  static constexpr size_t kFirstMetas = 16;
  // The classes records refer to lately, by id: a record finds its class in one step.
  static constexpr int kMetaCacheBits = 6;
  std::array<MetaRef, size_t{1} << kMetaCacheBits> metaCache_{};

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  std::string error_;
  int32_t rootId_ = 0;
  IdTable ids_;
  std::deque<ClassMeta> metas_;  // stable addresses
  std::unordered_map<int32_t, size_t> metaIds_;
  std::vector<MetaRef> firstMetas_;  // the first kFirstMetas classes described
  std::vector<GameRec> games_;
  Table<ListRec> lists_;
  Table<ArrayRec> arrays_;
  Table<SlotRec> slots_;
  std::vector<SlotRec> stack_;
  Table<StageRec> stages_;
  StageBlocks stageData_;
  Table<StageStepData> steps_;
  std::vector<int32_t> bigEnums_;
  std::vector<const ClassMeta*> others_;
  std::vector<Fixup> fixups_;
  struct RefUse {
    int32_t id;
    uint32_t at;  // byte offset of the reference record
  };
  std::vector<RefUse> unread_;  // references in members and arrays the game does not read
  std::unordered_set<int32_t> libraries_;
  std::optional<int32_t> lastLibrary_;  // a library known to be defined
};

}  // namespace

std::optional<GameData> GameDataFormat::Read(std::span<const uint8_t> bytes, std::string* error) {
  Reader reader(bytes);
  auto data = reader.Run();
  if (!data && error) *error = DecodeUtf8AsDotNet(reader.error());  // it may quote names from the file
  return data;
}

bool GameDataFormat::CheckHeader(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  if (bytes.empty()) return fail("the file is empty");
  if (bytes[0] != kHeader) return fail("not a save file (no serialization header)");
  if (bytes.size() < kHeaderBytes) return fail("the file is cut short (at byte " + std::to_string(bytes.size()) + ")");
  int32_t major, minor;
  std::memcpy(&major, bytes.data() + 9, 4);
  std::memcpy(&minor, bytes.data() + 13, 4);
  if (major != 1 || minor != 0)
    return fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor) + " (at byte 17)");
  return true;
}

}  // namespace lumora
