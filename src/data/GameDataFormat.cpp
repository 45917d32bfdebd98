/*
 * Converts GameData between three forms: a .NET BinaryFormatter byte stream, a fixed-order JSON
 * text, and the in-memory structs. Writing walks the graph from the root through a queue, handing
 * out object ids as it goes. Reading takes two passes: a Reader first parses the bytes into flat
 * tables keyed by object id, because references may point forward, and a Mapper then follows those
 * ids from the root, checking class names and types. The Mapper must be built after the Reader has
 * run successfully. Both passes keep the first error they meet, and the public functions return it
 * as text along with an empty result.
 */
#include "data/GameDataFormat.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <deque>
#include <unordered_map>

namespace lumora {
namespace {

// Record kinds and member type kinds of the format.
enum : uint8_t {
  kHeader = 0x00,
  // A further object of a class described earlier: it carries its own id and the id of the object
  // whose record held the description.
  kClassWithId = 0x01,
  kSystemClassWithMembers = 0x02,
  kClassWithMembers = 0x03,
  kSystemClassWithMembersAndTypes = 0x04,
  kClassWithMembersAndTypes = 0x05,
  kObjectString = 0x06,
  kBinaryArray = 0x07,
  kMemberPrimitiveTyped = 0x08,
  // Holds only an object id. The object itself may stand earlier or later in the stream.
  kMemberReference = 0x09,
  kObjectNull = 0x0A,
  kMessageEnd = 0x0B,
  kBinaryLibrary = 0x0C,
  // Run of nulls with a one-byte count; the next kind does the same with a 32-bit count.
  kObjectNullMultiple256 = 0x0D,
  kObjectNullMultiple = 0x0E,
  kArraySinglePrimitive = 0x0F,
  kArraySingleObject = 0x10,
  kArraySingleString = 0x11,
};

// A class record lists one of these bytes for each member, then a second list with the extra data
// that some kinds need: a primitive code, a class name, or a class name plus library id.
enum : uint8_t {
  kTypePrimitive = 0,
  kTypeString = 1,
  kTypeObject = 2,
  kTypeSystemClass = 3,
  kTypeClass = 4,
  kTypeObjectArray = 5,
  kTypeStringArray = 6,
  kTypePrimitiveArray = 7,
};

// Codes for primitive values. The numbering has a gap at 4, so the values are spelled out and must
// not be renumbered.
enum : uint8_t {
  kPrimBoolean = 1,
  kPrimByte = 2,
  kPrimChar = 3,
  kPrimDecimal = 5,
  kPrimDouble = 6,
  kPrimInt16 = 7,
  kPrimInt32 = 8,
  kPrimInt64 = 9,
  kPrimSByte = 10,
  kPrimSingle = 11,
  kPrimTimeSpan = 12,
  kPrimDateTime = 13,
  kPrimUInt16 = 14,
  kPrimUInt32 = 15,
  kPrimUInt64 = 16,
  kPrimNull = 17,
  kPrimString = 18,
};

// Limit on objects written inline inside one another; references do not add depth. Files from
// Writer reach depth 1, a string or enum inside a stage, so the limit mainly bounds the reader's
// recursion on other input.
constexpr int kMaxDepth = 32;

// Builds the full generic type name, with the element qualified by its library. SimpleName undoes
// this when reading, so the two must agree on the prefix and on the comma after the element.
std::string ListName(std::string_view element) {
  return "System.Collections.Generic.List`1[[" + std::string(element) + ", " +
         std::string(GameDataFormat::kLibraryName) + "]]";
}

// ---------------------------------------------------------------- writing

class Writer {
 public:
  explicit Writer(const GameData& data) : data_(data) {
    // Size guesses that only save reallocations; the output does not depend on them.
    out_.reserve(256 + data.stages.size() * 240);
    strings_.reserve(data.stages.size() * 4);
  }

  // Can run only once per Writer, since it moves the buffer out and leaves ids and metadata used
  // up. Ids follow the order of the calls: root 1, library 2, stage list 3, stage array 4, and
  // with a single stage, 5 for that stage.
  std::vector<uint8_t> Run() {
    const int32_t rootId = Take();
    U8(kHeader);
    I32(rootId);
    // Header id, which Reader reads but does not check. The 1 and 0 after it are the major and
    // minor version, which Reader does insist on.
    I32(-1);
    I32(1);
    I32(0);
    // The library record has to come before the root, because class descriptions name their
    // library by this id.
    libraryId_ = Take();
    U8(kBinaryLibrary);
    I32(libraryId_);
    Lps(GameDataFormat::kLibraryName);
    WriteRoot(rootId);
    // Everything referenced so far, breadth first, the way BinaryFormatter lays it out.
    while (!queue_.empty()) {
      // Copied out because pop_front destroys the entry, and the handlers below append new entries
      // to the same queue.
      Pending p = queue_.front();
      queue_.pop_front();
      switch (p.kind) {
        case Pending::StageList: WriteStageList(p); break;
        case Pending::StageArray: WriteStageArray(p); break;
        case Pending::Stage: WriteStage(p); break;
        case Pending::StepList: WriteStepList(p); break;
        case Pending::StepArray: WriteStepArray(p); break;
        case Pending::Step: WriteStep(p); break;
      }
    }
    U8(kMessageEnd);
    return std::move(out_);
  }

 private:
  // An object that already has an id and has been referred to, but whose record is still to be
  // written. The kind tells which type the untyped pointer must be cast back to.
  struct Pending {
    enum Kind { StageList, StageArray, Stage, StepList, StepArray, Step } kind;
    int32_t id;
    const void* object;
  };

  // Array length that a .NET List would have after growing to n elements: 0 when empty, otherwise
  // 4 doubled until it fits. So 3 gives 4, 5 gives 8 and 9 gives 16.
  static int32_t Capacity(size_t n) {
    if (n == 0) return 0;
    size_t c = 4;
    while (c < n) c *= 2;
    return static_cast<int32_t>(c);
  }

  // The single source of ids for objects, strings, enums and the library, so no two share a
  // number. Counting starts at 1, which lets 0 mean "not described yet" in the *Meta_ fields.
  int32_t Take() { return next_++; }
  void U8(uint8_t v) { out_.push_back(v); }
  void I32(int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);  // little-endian machines only, as every target of the game is
    out_.insert(out_.end(), b, b + 4);
  }
  void Bool(bool v) { U8(v ? 1 : 0); }
  // Writes the byte length in groups of seven bits, lowest first, with the high bit set while more
  // follow, and then the raw bytes. A length of 300 becomes AC 02: the low seven bits are 2C, plus
  // 80, then 300 >> 7 = 2. The do loop makes an empty string still write its single zero length
  // byte.
  void Lps(std::string_view s) {
    size_t n = s.size();
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      U8(b);
    } while (n);
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void Names(std::initializer_list<std::string_view> names) {
    I32(static_cast<int32_t>(names.size()));
    for (auto n : names) Lps(n);
  }

  // Writes a string in full the first time its content appears and as a reference after that. The
  // lookup compares content, so a stage whose name and id hold the same text stores it once.
  void String(const std::string& s) {
    auto it = strings_.find(s);
    if (it != strings_.end()) {
      U8(kMemberReference);
      I32(it->second);
      return;
    }
    const int32_t id = Take();
    strings_.emplace(std::string_view(s), id);
    U8(kObjectString);
    I32(id);
    Lps(s);
  }

  // Enums are value types: they are written inline as a small object with one member, value__, and
  // take a negative id. metadataId belongs to the caller, one per enum type, and is filled in at
  // the first use so that later values can refer to it.
  void Enum(int32_t value, int32_t& metadataId, std::string_view typeName) {
    const int32_t id = -Take();
    if (metadataId == 0) {
      metadataId = id;
      U8(kClassWithMembersAndTypes);
      I32(id);
      Lps(typeName);
      Names({"value__"});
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

  // Returns the id to write after a kMemberReference tag and queues the object's record for later.
  // Only stages are looked up by address, because several shared_ptrs may hold the same stage; it
  // then gets one id and one record. The stage list and its array pass the same address here under
  // different kinds, so looking up by address for every kind would mix them up.
  int32_t Reference(Pending::Kind kind, const void* object) {
    if (kind == Pending::Stage) {
      auto it = stageIds_.find(object);
      if (it != stageIds_.end()) return it->second;
    }
    const int32_t id = Take();
    // Stored together with the queue entry, so a stage reached twice is never queued twice.
    if (kind == Pending::Stage) stageIds_.emplace(object, id);
    queue_.push_back({kind, id, object});
    return id;
  }

  void WriteRoot(int32_t id) {
    U8(kClassWithMembersAndTypes);
    I32(id);
    Lps("GameData");
    Names({"stages", "typeMap", "isSetupRemoteConfig"});
    // Kind bytes for all members come first, followed by the extra data in the same member order:
    // the list's type name, Int32, Boolean. The values come last, after the library id.
    U8(kTypeSystemClass);
    U8(kTypePrimitive);
    U8(kTypePrimitive);
    Lps(ListName("StageData"));
    U8(kPrimInt32);
    U8(kPrimBoolean);
    I32(libraryId_);
    U8(kMemberReference);
    I32(Reference(Pending::StageList, &data_.stages));
    I32(data_.typeMap);
    Bool(data_.isSetupRemoteConfig);
  }

  // Starts a List record. The first list of an element type carries the description and becomes
  // the metadata owner, and later ones name its id. The values for _items, _size and _version are
  // left to the caller, who must write them in that order.
  void ListHeader(const Pending& p, int32_t& metadataId, std::string_view element) {
    if (metadataId == 0) {
      metadataId = p.id;
      U8(kSystemClassWithMembersAndTypes);
      I32(p.id);
      Lps(ListName(element));
      Names({"_items", "_size", "_version"});
      U8(kTypeClass);
      U8(kTypePrimitive);
      U8(kTypePrimitive);
      Lps(std::string(element) + "[]");
      I32(libraryId_);
      U8(kPrimInt32);
      U8(kPrimInt32);
    } else {
      U8(kClassWithId);
      I32(p.id);
      I32(metadataId);
    }
  }

  void ArrayHeader(int32_t id, int32_t length, std::string_view element) {
    U8(kBinaryArray);
    I32(id);
    U8(0);  // single-dimensional
    // Rank. The single dimension's length follows it.
    I32(1);
    I32(length);
    U8(kTypeClass);
    Lps(element);
    I32(libraryId_);
  }

  // Writes n null elements in the shortest of three forms: 1 takes one byte, 2 to 255 take two,
  // larger runs take five. Zero writes nothing, so callers need not test for an empty run.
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

  void WriteStageList(const Pending& p) {
    const auto& stages = *static_cast<const std::vector<std::shared_ptr<StageData>>*>(p.object);
    ListHeader(p, stageListMeta_, "StageData");
    U8(kMemberReference);
    I32(Reference(Pending::StageArray, &stages));
    // These fill _size and then _version. Reader parses both, but Mapper looks only at _size.
    I32(static_cast<int32_t>(stages.size()));
    I32(static_cast<int32_t>(stages.size()));
  }

  void WriteStageArray(const Pending& p) {
    const auto& stages = *static_cast<const std::vector<std::shared_ptr<StageData>>*>(p.object);
    const int32_t capacity = Capacity(stages.size());
    ArrayHeader(p.id, capacity, "StageData");
    // Empty stages are counted rather than written, so that neighbouring ones end up in one run.
    int32_t nullRun = 0;
    for (const auto& s : stages) {
      if (!s) {
        ++nullRun;
        continue;
      }
      // The pending run has to go out before this reference, or the stage would land on the wrong
      // index.
      Nulls(nullRun);
      nullRun = 0;
      U8(kMemberReference);
      I32(Reference(Pending::Stage, s.get()));
    }
    // Joins nulls at the end of the list with the unused capacity. With five stages of which the
    // last is null, the capacity is 8 and one run of 1 + 8 - 5 = 4 is written.
    Nulls(nullRun + capacity - static_cast<int32_t>(stages.size()));
  }

  void WriteStage(const Pending& p) {
    const auto& s = *static_cast<const StageData*>(p.object);
    // The first stage written describes the class for all later ones. Names, kind bytes, extra
    // data and the values further down must stay in the same member order, so a new member has to
    // be added in all four places.
    if (stageMeta_ == 0) {
      stageMeta_ = p.id;
      U8(kClassWithMembersAndTypes);
      I32(p.id);
      Lps("StageData");
      Names({"level", "successCount", "background", "saveStep", "name", "id", "idThumb", "index", "description",
             "unlockType", "unlockPrice", "isUnlocked", "isSelected", "count", "countHit", "unlockPay"});
      for (uint8_t t : {kTypePrimitive, kTypePrimitive, kTypeString, kTypeSystemClass, kTypeString, kTypeString,
                        kTypeString, kTypePrimitive, kTypeString, kTypeClass, kTypePrimitive, kTypePrimitive,
                        kTypePrimitive, kTypePrimitive, kTypePrimitive, kTypePrimitive})
        U8(t);
      // Extra data, in member order, for those members that need it: level and successCount, the
      // type of saveStep, index, the type and library of unlockType, then the six primitives that
      // end the list. Plain string members have none.
      U8(kPrimInt32);
      U8(kPrimInt32);
      Lps(ListName("StageStepData"));
      U8(kPrimInt32);
      Lps("UnlockType");
      I32(libraryId_);
      for (uint8_t t : {kPrimInt32, kPrimBoolean, kPrimBoolean, kPrimInt32, kPrimInt32, kPrimInt32}) U8(t);
      // Library of StageData itself, which closes the description. The one before it belongs to
      // the unlockType member.
      I32(libraryId_);
    } else {
      U8(kClassWithId);
      I32(p.id);
      I32(stageMeta_);
    }
    I32(s.level);
    I32(s.successCount);
    // A missing background is stored as null, which keeps it apart from a background that is
    // present but empty.
    if (s.background) String(*s.background);
    else U8(kObjectNull);
    if (s.saveStep) {
      U8(kMemberReference);
      // The address of the vector inside the optional identifies the list. It stays valid because
      // the graph is not modified while the Writer runs.
      I32(Reference(Pending::StepList, &*s.saveStep));
    } else {
      U8(kObjectNull);
    }
    String(s.name);
    String(s.id);
    String(s.idThumb);
    I32(s.index);
    String(s.description);
    Enum(static_cast<int32_t>(s.unlockType), unlockTypeMeta_, "UnlockType");
    I32(s.unlockPrice);
    Bool(s.isUnlocked);
    Bool(s.isSelected);
    I32(s.count);
    I32(s.countHit);
    I32(s.unlockPay);
  }

  void WriteStepList(const Pending& p) {
    const auto& steps = *static_cast<const std::vector<StageStepData>*>(p.object);
    ListHeader(p, stepListMeta_, "StageStepData");
    U8(kMemberReference);
    I32(Reference(Pending::StepArray, &steps));
    I32(static_cast<int32_t>(steps.size()));
    I32(static_cast<int32_t>(steps.size()));
  }

  // Steps are held by value, so there are no null elements in the middle and only the spare
  // capacity needs a run. Seven steps give capacity 8 and a single null.
  void WriteStepArray(const Pending& p) {
    const auto& steps = *static_cast<const std::vector<StageStepData>*>(p.object);
    const int32_t capacity = Capacity(steps.size());
    ArrayHeader(p.id, capacity, "StageStepData");
    for (const auto& step : steps) {
      U8(kMemberReference);
      I32(Reference(Pending::Step, &step));
    }
    Nulls(capacity - static_cast<int32_t>(steps.size()));
  }

  void WriteStep(const Pending& p) {
    const auto& step = *static_cast<const StageStepData*>(p.object);
    if (stepMeta_ == 0) {
      stepMeta_ = p.id;
      U8(kClassWithMembersAndTypes);
      I32(p.id);
      Lps("StageStepData");
      Names({"index", "step"});
      U8(kTypePrimitive);
      U8(kTypeClass);
      U8(kPrimInt32);
      Lps("MakeupStep");
      // The first id is the library of the step member's enum type, the second that of
      // StageStepData.
      I32(libraryId_);
      I32(libraryId_);
    } else {
      U8(kClassWithId);
      I32(p.id);
      I32(stepMeta_);
    }
    I32(step.index);
    Enum(step.step, makeupStepMeta_, "MakeupStep");
  }

  // Held by reference, and the queue and both maps point into it too, so it must outlive the
  // Writer and stay unchanged during Run.
  const GameData& data_;
  std::vector<uint8_t> out_;
  int32_t next_ = 1;
  int32_t libraryId_ = 0;
  // Id of the first object written for each class, which carries the description; 0 until there is
  // one.
  int32_t stageListMeta_ = 0, stageMeta_ = 0, stepListMeta_ = 0, stepMeta_ = 0;
  int32_t unlockTypeMeta_ = 0, makeupStepMeta_ = 0;
  std::deque<Pending> queue_;
  std::unordered_map<std::string_view, int32_t> strings_;  // views into the graph being written
  std::unordered_map<const void*, int32_t> stageIds_;
};

// ---------------------------------------------------------------- reading

// Object id -> index, open addressing. Ids come from the file, so any 32-bit value may appear.
class IdMap {
 public:
  // Keeps the capacity a power of two, at least twice n, so that masking can replace a modulo. For
  // n = 10 the capacity goes from 16 to 32.
  void Reserve(size_t n) {
    size_t cap = 16;
    while (cap < n * 2) cap *= 2;
    if (cap > keys_.size()) Rehash(cap);
  }
  // False when the id is already present.
  bool Insert(int32_t id, uint32_t value) {
    // Grows before probing, since growth moves entries. At most half the slots are ever used, so
    // there is always an empty one to end the probe loops here and in Find. With 16 slots, the
    // ninth insert grows the table to 32.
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
  // Keys are stored as 64-bit numbers so that this marker lies outside the range of 32-bit ids.
  // Ids of 0 and below are ordinary keys.
  static constexpr int64_t kEmpty = INT64_MIN;
  size_t Slot(int32_t id) const {
    // Multiplying by an odd constant spreads runs of consecutive ids, and the mask keeps the
    // result inside the table.
    return (static_cast<uint32_t>(id) * 0x9E3779B1u) & (keys_.size() - 1);
  }
  // Swaps in empty tables and then inserts the old entries again, because their slots depend on
  // the capacity. The new capacity leaves room for all of them, so these inserts do not trigger
  // another growth.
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

// One parsed member or element. Which of i and f holds the data depends on kind. Objects appear
// only as Ref, whether they were written inline or by reference, so Mapper treats both alike.
struct Value {
  enum Kind : uint8_t { Absent, Null, Int, Bool, Float, Ref } kind = Absent;
  int64_t i = 0;  // Int, Bool (0/1), Ref (object id)
  double f = 0;
};

// Description of a class as found in the file. The three vectors run in parallel, one entry per
// member, and are shared by all objects of that class.
struct ClassMeta {
  std::string name;
  std::vector<std::string> members;
  std::vector<uint8_t> types;
  std::vector<uint8_t> prims;  // per member, for primitive members
};

// One object from the file, kept small: its contents lie in the Reader's shared tables and are
// found through first and count.
struct Object {
  enum Kind : uint8_t { Class, Array, String } kind = Class;
  // Set for Class objects only, and points into Reader::metaStore_.
  const ClassMeta* meta = nullptr;
  uint32_t first = 0, count = 0;  // class members (Reader::values) or non-null slots (Reader::slots)
  int32_t length = 0;              // array length
  std::string_view text;           // string, pointing into the file's bytes
};

// Parses the byte stream in one pass without interpreting what the objects mean. It checks lengths
// against the bytes that remain before allocating, and leaves references unresolved. The caller's
// bytes must outlive it, because string objects are views into them.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()) {
    // Rough guesses from the file size; they only save regrowth.
    objects_.reserve(bytes.size() / 24);
    values_.reserve(bytes.size() / 10);
    index_.Reserve(bytes.size() / 24);
  }

  // Reads records until the message end record; bytes after that are not looked at. On false,
  // error() says what went wrong and at which byte.
  bool Run() {
    uint8_t tag;
    if (!U8(tag)) return Fail("the file is empty");
    if (tag != kHeader) return Fail("not a save file (no serialization header)");
    int32_t headerId, major, minor;
    if (!I32(rootId_) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
    if (major != 1 || minor != 0) return Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    for (;;) {
      if (Remaining() == 0) return Fail("the file ends before the message end record");
      U8(tag);
      if (tag == kMessageEnd) return true;
      // Libraries are accepted only here, between objects. The id and name are read just to move
      // past them, since Mapper compares class names alone.
      if (tag == kBinaryLibrary) {
        int32_t id;
        std::string name;
        if (!I32(id) || !Lps(name)) return false;
        continue;
      }
      Value v;
      if (!Record(tag, v, 0)) return false;
      if (v.kind != Value::Ref) return Fail("unexpected record " + std::to_string(tag) + " at the top level");
    }
  }

  const std::string& error() const { return error_; }
  int32_t rootId() const { return rootId_; }
  // This span and the one from Slots point into vectors that grow during parsing, so take them
  // only after Run has returned.
  std::span<const Value> Values(const Object& o) const { return {values_.data() + o.first, o.count}; }
  std::span<const std::pair<int32_t, Value>> Slots(const Object& o) const { return {slots_.data() + o.first, o.count}; }
  // Null when the id was never defined. That is known for certain only after Run, since a
  // reference may come before its object.
  const Object* Find(int32_t id) const {
    const uint32_t* i = index_.Find(id);
    return i ? &objects_[*i] : nullptr;
  }
  // Works only for pointers obtained from Find. Mapper uses the index to keep its own state for
  // each object.
  size_t IndexOf(const Object* o) const { return static_cast<size_t>(o - objects_.data()); }
  size_t objectCount() const { return objects_.size(); }

 private:
  // Keeps the first message, since the innermost failure is the most exact and callers further out
  // may report again. It always returns false, so that a caller can fail in one statement.
  bool Fail(std::string what) {
    if (error_.empty()) error_ = what + " (at byte " + std::to_string(p_ - begin_) + ")";
    return false;
  }
  size_t Remaining() const { return static_cast<size_t>(end_ - p_); }
  bool Need(size_t n) { return Remaining() >= n || Fail("the file is cut short"); }
  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = *p_++;
    return true;
  }
  bool I32(int32_t& v) {
    if (!Need(4)) return false;
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return true;
  }
  bool Lps(std::string& s) {
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      uint8_t b;
      if (!U8(b)) return false;
      // The fifth byte may add only three bits, 28 + 3 = 31, so the length stays within a positive
      // 32-bit number. The mask also covers the continuation bit, which rules out a sixth byte.
      if (shift == 28 && (b & 0xF8)) return Fail("a string length is out of range");
      n |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (n > Remaining()) return Fail("a string is longer than the rest of the file");
    s.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  // Reads the same encoding as Lps but hands out a view of the input instead of a copy. It is used
  // for object strings, of which a file has many.
  bool LpsView(std::string_view& s) {
    const uint8_t* start = p_;
    std::string tmp;
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      uint8_t b;
      if (!U8(b)) return false;
      if (shift == 28 && (b & 0xF8)) return Fail("a string length is out of range");
      n |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    (void)start;
    if (n > Remaining()) return Fail("a string is longer than the rest of the file");
    s = std::string_view(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  // Refusing negative numbers here is what lets callers cast to size_t; -1 would otherwise become
  // an enormous size.
  bool Count(int32_t& n, const char* what) {
    if (!I32(n)) return false;
    if (n < 0) return Fail(std::string("negative ") + what);
    return true;
  }

  // Adds an empty object under this id, or fails and returns null when the id is taken. The
  // returned pointer is good only until the next Register, which may move objects_, so it must not
  // be held across nested records.
  Object* Register(int32_t id) {
    if (!index_.Insert(id, static_cast<uint32_t>(objects_.size()))) {
      Fail("object " + std::to_string(id) + " is defined twice");
      return nullptr;
    }
    objects_.emplace_back();
    return &objects_.back();
  }

  bool Primitive(uint8_t prim, Value& v) {
    // Reads n little-endian bytes into the low end of a 64-bit value. When signed, a set top bit
    // is copied upward: the single byte FE becomes FF...FE, which is -2. Eight-byte values skip
    // that step, because a shift by 64 bits is undefined.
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
      case kPrimBoolean:
        if (!fixed(1, false)) return false;
        // Replaces the Int kind set by the helper. Any byte other than zero counts as true.
        v.kind = Value::Bool;
        v.i = v.i != 0;
        return true;
      case kPrimByte: return fixed(1, false);
      case kPrimSByte: return fixed(1, true);
      case kPrimInt16: return fixed(2, true);
      case kPrimUInt16: return fixed(2, false);
      case kPrimInt32: return fixed(4, true);
      case kPrimUInt32: return fixed(4, false);
      case kPrimInt64:
      case kPrimUInt64:
      case kPrimTimeSpan:
      // Time spans and dates keep their raw 64 bits, without being converted to a time.
      case kPrimDateTime: return fixed(8, true);
      case kPrimSingle: {
        if (!Need(4)) return false;
        float f;
        std::memcpy(&f, p_, 4);
        p_ += 4;
        v.kind = Value::Float;
        v.f = f;
        return true;
      }
      case kPrimDouble: {
        if (!Need(8)) return false;
        std::memcpy(&v.f, p_, 8);
        p_ += 8;
        v.kind = Value::Float;
        return true;
      }
      case kPrimChar: {  // one UTF-8 encoded character
        uint8_t lead;
        if (!U8(lead)) return false;
        // Number of bytes after the lead byte, so E2 means two more. They are skipped to keep the
        // position right, and only the lead byte is kept as the value.
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (!Need(extra)) return false;
        p_ += extra;
        v.kind = Value::Int;
        v.i = lead;
        return true;
      }
      case kPrimDecimal: {  // written as text
        std::string text;
        if (!Lps(text)) return false;
        // The text is read only to get past it; the member then shows up as null.
        v.kind = Value::Null;
        return true;
      }
      case kPrimNull: v.kind = Value::Null; return true;
      default: return Fail("unknown primitive type " + std::to_string(prim));
    }
  }

  static size_t PrimitiveSize(uint8_t prim) {
    switch (prim) {
      case kPrimBoolean: case kPrimByte: case kPrimSByte: case kPrimChar: return 1;
      case kPrimInt16: case kPrimUInt16: return 2;
      case kPrimInt32: case kPrimUInt32: case kPrimSingle: return 4;
      default: return 8;
    }
  }

  // Reads the kind bytes of all members and then, in a second loop, the extra data in the same
  // order. Type names and library ids are dropped, but they must be consumed or the following
  // values would be read from the wrong place.
  bool TypeInfo(ClassMeta& m, int32_t count) {
    // Every member takes at least one byte here, so a count above the remaining bytes cannot be
    // right and is refused before memory is set aside for it.
    if (static_cast<size_t>(count) > Remaining()) return Fail("member count larger than the file");
    m.types.resize(static_cast<size_t>(count));
    m.prims.assign(static_cast<size_t>(count), 0);
    for (auto& t : m.types)
      if (!U8(t)) return false;
    for (size_t i = 0; i < m.types.size(); ++i) {
      std::string name;
      int32_t lib;
      switch (m.types[i]) {
        case kTypePrimitive:
        case kTypePrimitiveArray:
          if (!U8(m.prims[i])) return false;
          break;
        case kTypeSystemClass:
          if (!Lps(name)) return false;
          break;
        case kTypeClass:
          if (!Lps(name) || !I32(lib)) return false;
          break;
        case kTypeString: case kTypeObject: case kTypeObjectArray: case kTypeStringArray: break;
        default: return Fail("unknown member type " + std::to_string(m.types[i]));
      }
    }
    return true;
  }

  // Reads a class object together with its member values, using either an earlier description or
  // the one it brings along. On success out refers to the new object.
  bool ClassRecord(uint8_t tag, Value& out, int depth) {
    int32_t id;
    const ClassMeta* meta = nullptr;
    if (tag == kClassWithId) {
      int32_t metadataId;
      if (!I32(id) || !I32(metadataId)) return false;
      // Unlike object references, descriptions cannot point forward: without the member types, the
      // bytes that follow cannot be split into values.
      auto it = metas_.find(metadataId);
      if (it == metas_.end()) return Fail("object " + std::to_string(id) + " refers to undescribed class " + std::to_string(metadataId));
      meta = it->second;
    } else if (tag == kClassWithMembers || tag == kSystemClassWithMembers) {
      return Fail("class records without member types are not supported");
    } else {
      ClassMeta m;
      int32_t count;
      if (!I32(id) || !Lps(m.name) || !Count(count, "member count")) return false;
      if (static_cast<size_t>(count) > Remaining()) return Fail("member count larger than the file");
      m.members.resize(static_cast<size_t>(count));
      for (auto& name : m.members)
        if (!Lps(name)) return false;
      if (!TypeInfo(m, count)) return false;
      // System classes have no library id, so only this form has one left to read before the
      // values.
      if (tag == kClassWithMembersAndTypes) {
        int32_t lib;
        if (!I32(lib)) return false;
      }
      metaStore_.push_back(std::move(m));
      meta = &metaStore_.back();
      if (metas_.count(id)) return Fail("object " + std::to_string(id) + " is defined twice");
      metas_.emplace(id, meta);
    }
    Object* o = Register(id);
    if (!o) return false;
    o->kind = Object::Class;
    o->meta = meta;
    // Reserve this object's values first: nested records append their own after them.
    const size_t first = values_.size();
    const size_t n = meta->members.size();
    o->first = static_cast<uint32_t>(first);
    o->count = static_cast<uint32_t>(n);
    values_.resize(first + n);
    for (size_t i = 0; i < n; ++i) {
      Value v;
      // Primitive members are stored bare, while the others start with a record tag. Testing this
      // wrongly would take a value's first byte for a tag.
      if (meta->types[i] == kTypePrimitive) {
        if (!Primitive(meta->prims[i], v)) return false;
      } else {
        uint8_t t;
        if (!U8(t)) return false;
        if (!Record(t, v, depth + 1)) return false;
        if (v.kind == Value::Absent) return Fail("a null run stands outside an array");
      }
      // Goes through the index because nested records may have moved values_. For the same reason
      // the object pointer is not used once the loop has started.
      values_[first + i] = v;
    }
    out = {Value::Ref, id, 0};
    return true;
  }

  // Reads the elements of the array at objects_[slot]. They are gathered in a local vector first,
  // because nested arrays append to slots_ in the meantime and each array needs one unbroken
  // stretch there.
  bool Elements(size_t slot, int32_t length, uint8_t elementType, uint8_t prim, int depth) {
    std::vector<std::pair<int32_t, Value>> slots;
    if (elementType == kTypePrimitive) {
      // Checked before reserving: an Int32 array claiming a million elements must still have four
      // million bytes ahead of it.
      if (static_cast<size_t>(length) * PrimitiveSize(prim) > Remaining()) return Fail("an array is longer than the rest of the file");
      slots.reserve(static_cast<size_t>(length));
      for (int32_t i = 0; i < length; ++i) {
        Value v;
        if (!Primitive(prim, v)) return false;
        slots.emplace_back(i, v);
      }
    } else {
      for (int32_t i = 0; i < length;) {
        uint8_t t;
        if (!U8(t)) return false;
        if (t == kObjectNullMultiple256 || t == kObjectNullMultiple) {
          int32_t n;
          if (t == kObjectNullMultiple256) {
            uint8_t b;
            if (!U8(b)) return false;
            n = b;
          } else if (!Count(n, "null run")) {
            return false;
          }
          // Comparing with what is left, rather than adding first, avoids overflow of i + n. A run
          // of zero is accepted and leaves i as it was.
          if (n > length - i) return Fail("a null run goes past the end of its array");
          i += n;
          continue;
        }
        Value v;
        if (!Record(t, v, depth + 1)) return false;
        // Nulls get no entry, so a long, mostly empty array costs little memory. The stored index
        // keeps each element's position, and entries stay in ascending order, which Mapper::List
        // relies on.
        if (v.kind != Value::Null) slots.emplace_back(i, v);
        ++i;
      }
    }
    objects_[slot].first = static_cast<uint32_t>(slots_.size());
    objects_[slot].count = static_cast<uint32_t>(slots.size());
    slots_.insert(slots_.end(), slots.begin(), slots.end());
    return true;
  }

  bool ArrayRecord(uint8_t tag, Value& out, int depth) {
    int32_t id, length;
    uint8_t elementType = kTypeObject, prim = 0;
    if (tag == kBinaryArray) {
      uint8_t kind;
      int32_t rank;
      if (!I32(id) || !U8(kind) || !I32(rank)) return false;
      // Other array kinds and higher ranks are refused rather than misread.
      if ((kind != 0 && kind != 1) || rank != 1) return Fail("only one-dimensional arrays are supported");
      if (!Count(length, "array length") || !U8(elementType)) return false;
      ClassMeta dummy;
      dummy.types = {elementType};
      dummy.prims = {0};
      // Element extras are the same as a member's.
      switch (elementType) {
        case kTypePrimitive: case kTypePrimitiveArray:
          if (!U8(prim)) return false;
          break;
        case kTypeSystemClass: {
          std::string n;
          if (!Lps(n)) return false;
          break;
        }
        case kTypeClass: {
          std::string n;
          int32_t lib;
          if (!Lps(n) || !I32(lib)) return false;
          break;
        }
        case kTypeString: case kTypeObject: case kTypeObjectArray: case kTypeStringArray: break;
        default: return Fail("unknown array element type " + std::to_string(elementType));
      }
      // Each element is then an array with its own record, so the elements must be read by tag and
      // not as bare primitives.
      if (elementType == kTypePrimitiveArray) elementType = kTypeObject;
    } else {
      // The short array forms have no rank or element description. Object and string arrays keep
      // the default element type and are read by tag.
      if (!I32(id) || !Count(length, "array length")) return false;
      if (tag == kArraySinglePrimitive) {
        elementType = kTypePrimitive;
        if (!U8(prim)) return false;
      }
    }
    if (!Register(id)) return false;
    // An index is kept instead of the pointer from Register, since reading the elements can add
    // objects and move the table.
    const size_t slot = objects_.size() - 1;
    objects_[slot].kind = Object::Array;
    objects_[slot].length = length;
    if (!Elements(slot, length, elementType, prim, depth)) return false;
    out = {Value::Ref, id, 0};
    return true;
  }

  // Dispatches on a tag that the caller has already consumed. Library records and null runs are
  // not handled here, so one standing in the place of a member fails as unknown.
  bool Record(uint8_t tag, Value& out, int depth) {
    if (depth > kMaxDepth) return Fail("objects nest too deeply");
    switch (tag) {
      case kObjectString: {
        int32_t id;
        std::string_view text;
        if (!I32(id) || !LpsView(text)) return false;
        Object* o = Register(id);
        if (!o) return false;
        o->kind = Object::String;
        o->text = text;
        out = {Value::Ref, id, 0};
        return true;
      }
      // The id is passed on without a lookup, as its object may still lie ahead. Mapper reports
      // the ones that never turn up.
      case kMemberReference: {
        int32_t id;
        if (!I32(id)) return false;
        out = {Value::Ref, id, 0};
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
      case kMessageEnd: return Fail("the message ends inside an object");
      case kHeader: return Fail("a second serialization header");
      default: return Fail("unknown record type " + std::to_string(tag));
    }
  }

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  std::string error_;
  int32_t rootId_ = 0;
  std::vector<Object> objects_;
  std::vector<Value> values_;
  // Array index and value for each stored element of all arrays, one array after another.
  std::vector<std::pair<int32_t, Value>> slots_;
  IdMap index_;
  // A deque, because Object::meta and metas_ hold pointers to its elements, and adding at the end
  // does not move them.
  std::deque<ClassMeta> metaStore_;
  // Descriptions by the id of the object that first carried them.
  std::unordered_map<int32_t, const ClassMeta*> metas_;
};

// The class's own name without namespace; for a generic list, "List<" + element + ">";
// for an array, element + "[]".
std::string SimpleName(std::string_view full) {
  constexpr std::string_view kList = "System.Collections.Generic.List`1[[";
  if (full.substr(0, kList.size()) == kList) {
    std::string_view inner = full.substr(kList.size());
    // Cuts off the library part. The list type of "[[StageData, ...]]" gives "List<StageData>",
    // and a list of lists works through the recursion.
    inner = inner.substr(0, inner.find_first_of(",]"));
    return "List<" + SimpleName(inner) + ">";
  }
  const size_t dot = full.rfind('.');
  // Dropping the namespace lets Game.StageData and StageData match the same name.
  return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}

// Turns the parsed records into the game's records, checking shape and types as it goes.
class Mapper {
 public:
  // state_ gets its size from the object count here and never grows, so the Reader must have
  // finished parsing first.
  explicit Mapper(const Reader& r) : r_(r), state_(r.objectCount(), 0) {}

  // Builds the result starting at the root id from the header. A missing or null stages member
  // gives an empty list.
  std::optional<GameData> Root() {
    const Object* root = Get({Value::Ref, r_.rootId(), 0}, [] { return std::string("the root"); });
    if (!root) return std::nullopt;
    if (root->kind != Object::Class || SimpleName(root->meta->name) != "GameData")
      return Fail("the root is " + Describe(*root) + ", not GameData");
    GameData data;
    bool ok = true;
    Visit(root, [&] {
      if (const Value* v = Member(*root, "stages"); v && v->kind != Value::Null) {
        ok = List(*v, "StageData", "GameData.stages", [&](const Object& o) {
          auto stage = std::make_shared<StageData>();
          if (!Stage(o, *stage)) return false;
          data.stages.push_back(std::move(stage));
          return true;
        });
      }
      // Skipped when the stages have already failed, so that the first error stands.
      ok = ok && Int(*root, "typeMap", data.typeMap) && Bool(*root, "isSetupRemoteConfig", data.isSetupRemoteConfig);
    });
    if (!ok) return std::nullopt;
    return data;
  }

  const std::string& error() const { return error_; }

 private:
  // Keeps the first message and returns nullopt, which suits Root. Bad does the same for the
  // functions that return bool.
  std::nullopt_t Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return std::nullopt;
  }
  bool Bad(std::string what) {
    Fail(std::move(what));
    return false;
  }
  static std::string Describe(const Object& o) {
    switch (o.kind) {
      case Object::String: return "a string";
      case Object::Array: return "an array";
      default: return "class " + o.meta->name;
    }
  }

  // `where` makes the text naming the place; it runs only when something is wrong.
  template <class Where>
  const Object* Get(const Value& v, Where&& where) {
    if (v.kind != Value::Ref) {
      Fail(where() + " is not an object");
      return nullptr;
    }
    // The cast loses nothing, since a Ref is only ever made from a 32-bit id.
    const Object* o = r_.Find(static_cast<int32_t>(v.i));
    if (!o) Fail(where() + " refers to object " + std::to_string(v.i) + ", which the file never defines");
    return o;
  }

  // Marks `o` as being read while fn runs, so a reference back to it is seen as a cycle.
  template <class Fn>
  bool Visit(const Object* o, Fn&& fn) {
    uint8_t& s = state_[r_.IndexOf(o)];
    // Only state 1 is refused. An object in state 2 may be visited again, since two parents may
    // share it without forming a cycle; it is then read a second time.
    if (s == 1) {
      Fail("the file's objects refer to each other in a cycle");
      return false;
    }
    s = 1;
    fn();
    s = 2;
    // False also when fn recorded an error, so callers see failures from inside the callback,
    // which itself returns nothing.
    return error_.empty();
  }

  // Looks a member up by name, so the order in the file does not matter. Null means the class has
  // no such member, which callers treat differently from a null value. The object must be of kind
  // Class, since meta is used unchecked.
  const Value* Member(const Object& o, std::string_view name) const {
    const auto& names = o.meta->members;
    const auto values = r_.Values(o);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return &values[i];
    return nullptr;
  }
  static std::string Field(const Object& o, std::string_view name) { return o.meta->name + "." + std::string(name); }

  bool Int(const Object& o, std::string_view name, int32_t& out) {
    const Value* v = Member(o, name);
    if (!v) return true;  // an older or newer writer may lack it: keep the default
    // Any integer width is accepted as long as the value fits: a 64-bit 7 passes, a 64-bit
    // 3000000000 does not. On failure out keeps its old value.
    if (v->kind != Value::Int || v->i < INT32_MIN || v->i > INT32_MAX)
      return Bad(o.meta->name + "." + std::string(name) + " is not a 32-bit integer");
    out = static_cast<int32_t>(v->i);
    return true;
  }
  bool Bool(const Object& o, std::string_view name, bool& out) {
    const Value* v = Member(o, name);
    if (!v) return true;
    if (v->kind != Value::Bool) return Bad(o.meta->name + "." + std::string(name) + " is not a boolean");
    out = v->i != 0;
    return true;
  }
  // Three outcomes succeed: a missing member leaves out alone, null clears it, and a string is
  // copied out of the file's bytes.
  bool String(const Object& o, std::string_view name, std::optional<std::string>& out) {
    const Value* v = Member(o, name);
    if (!v) return true;
    if (v->kind == Value::Null) {
      out.reset();
      return true;
    }
    const Object* s = Get(*v, [&] { return Field(o, name); });
    if (!s) return false;
    if (s->kind != Object::String) return Bad(Field(o, name) + " is not a string");
    out = std::string(s->text);
    return true;
  }
  bool String(const Object& o, std::string_view name, std::string& out) {
    // Starts from the current value so that a missing member keeps the default, while a null in
    // the file becomes an empty string.
    std::optional<std::string> s = out;
    if (!String(o, name, s)) return false;
    out = s.value_or("");
    return true;
  }
  // An enum arrives as a small object whose number sits in value__. Null is an error here, since
  // Get accepts only references.
  bool Enum(const Object& o, std::string_view name, int32_t& out) {
    const Value* v = Member(o, name);
    if (!v) return true;
    const Object* e = Get(*v, [&] { return Field(o, name); });
    if (!e) return false;
    if (e->kind != Object::Class) return Bad(Field(o, name) + " is not an enumeration value");
    if (!Member(*e, "value__")) return Bad(Field(o, name) + " has no value__");
    return Int(*e, "value__", out);
  }

  // Follows a list member to its list object, on to the _items array, and calls each for every
  // element below _size. The class name of the list and of each element is checked before its
  // members are used.
  template <class Fn>
  bool List(const Value& v, std::string_view element, std::string_view whereView, Fn&& each) {
    auto where = [whereView] { return std::string(whereView); };
    const Object* list = Get(v, where);
    if (!list) return false;
    const std::string expected = "List<" + std::string(element) + ">";
    if (list->kind != Object::Class || SimpleName(list->meta->name) != expected)
      return Bad(where() + " is " + Describe(*list) + ", not " + expected);
    // The callbacks passed to Visit return nothing, so failure travels out through this flag.
    bool ok = true;
    Visit(list, [&] {
      int32_t size = 0;
      if (!Int(*list, "_size", size)) return void(ok = false);
      const Value* items = Member(*list, "_items");
      // A list without an array is fine as long as it claims no elements.
      if (!items || items->kind == Value::Null) {
        if (size != 0) ok = Bad(where() + " has elements but no _items");
        return;
      }
      const Object* array = Get(*items, [&] { return where() + "._items"; });
      if (!array) return void(ok = false);
      if (array->kind != Object::Array) return void(ok = Bad(where() + "._items is not an array"));
      // With this check, every index below size lies inside the array.
      if (size < 0 || size > array->length) return void(ok = Bad(where() + "._size is outside its array"));
      Visit(array, [&] {
        // Null elements have no slot, so they are passed over and each never sees them.
        for (const auto& [i, slot] : r_.Slots(*array)) {
          if (i >= size) break;  // capacity past the element count
          const Object* e = Get(slot, [&, i = i] { return where() + "[" + std::to_string(i) + "]"; });
          if (!e) return void(ok = false);
          if (e->kind != Object::Class || SimpleName(e->meta->name) != element)
            return void(ok = Bad(where() + "[" + std::to_string(i) + "] is " + Describe(*e) + ", not " + std::string(element)));
          if (!Visit(e, [&] { ok = ok && each(*e); }) || !ok) return void(ok = false);
        }
      });
    });
    // The results of the outer Visit calls are not used, so a cycle found there shows only in
    // error_.
    return ok && error_.empty();
  }

  // Fills s from a StageData object. Members are looked up by name, missing ones keep the defaults
  // of s, and the && chain stops at the first bad one.
  bool Stage(const Object& o, StageData& s) {
    int32_t unlockType = static_cast<int32_t>(s.unlockType);
    bool ok = String(o, "name", s.name) && String(o, "id", s.id) && String(o, "idThumb", s.idThumb) &&
              Int(o, "index", s.index) && String(o, "description", s.description) &&
              Enum(o, "unlockType", unlockType) && Int(o, "unlockPrice", s.unlockPrice) &&
              Bool(o, "isUnlocked", s.isUnlocked) && Bool(o, "isSelected", s.isSelected) &&
              Int(o, "count", s.count) && Int(o, "countHit", s.countHit) && Int(o, "unlockPay", s.unlockPay) &&
              Int(o, "level", s.level) && Int(o, "successCount", s.successCount) &&
              String(o, "background", s.background);
    if (!ok) return false;
    s.unlockType = static_cast<UnlockType>(unlockType);
    const Value* steps = Member(o, "saveStep");
    if (steps && steps->kind != Value::Null) {
      // Done before reading the steps, so that an empty list stays distinct from a null one, which
      // leaves the optional unset.
      s.saveStep.emplace();
      return List(*steps, "StageStepData", "StageData.saveStep", [&](const Object& e) {
        StageStepData step;
        if (!Int(e, "index", step.index) || !Enum(e, "step", step.step)) return false;
        s.saveStep->push_back(step);
        return true;
      });
    }
    return true;
  }

  const Reader& r_;
  std::vector<uint8_t> state_;  // 0 not met, 1 being read, 2 done
  std::string error_;
};

// ---------------------------------------------------------------- JSON

void JsonString(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    // Where char is signed, bytes from 0x80 up would be negative and fall into the control
    // character branch below.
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

std::vector<uint8_t> GameDataFormat::Write(const GameData& data) { return Writer(data).Run(); }

// Returns a result that owns all its strings, so the bytes may be freed afterwards. error may be
// null, and it is written only on failure.
std::optional<GameData> GameDataFormat::Read(std::span<const uint8_t> bytes, std::string* error) {
  Reader reader(bytes);
  if (!reader.Run()) {
    if (error) *error = reader.error();
    return std::nullopt;
  }
  Mapper mapper(reader);
  auto data = mapper.Root();
  if (!data && error) *error = mapper.error();
  return data;
}

// Produces the same text for equal data: the key order is fixed, each stage has a line of its own,
// and the text ends in a newline. That makes two saves easy to compare line by line.
std::string GameDataFormat::ToCanonicalJson(const GameData& data) {
  std::string out = "{\"stages\":[";
  bool first = true;
  for (const auto& sp : data.stages) {
    // The separator goes before each stage, so no comma follows the last one.
    out += first ? "\n" : ",\n";
    first = false;
    if (!sp) {
      out += "null";
      continue;
    }
    const StageData& s = *sp;
    // These helpers put a comma in front of the key, which is why name is written by hand as the
    // first one.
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
  // Puts the closing bracket on its own line only when there are stages; an empty list stays "[]".
  if (!first) out += "\n";
  out += "],\"typeMap\":" + std::to_string(data.typeMap) + ",\"isSetupRemoteConfig\":" +
         (data.isSetupRemoteConfig ? "true" : "false") + "}\n";
  return out;
}

// Accepts keys in any order and keeps the default for each missing one. Wrong types are refused
// with a path to the spot, such as /stages/2/saveStep/0/index. Unknown keys are ignored.
std::optional<GameData> GameDataFormat::FromJson(std::string_view text, std::string* error) {
  using nlohmann::json;
  auto fail = [&](const std::string& what) -> std::optional<GameData> {
    if (error) *error = what;
    return std::nullopt;
  };
  // The false turns off exceptions, so bad text gives a discarded value that is tested next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("/: expected an object");
  GameData data;
  try {
    // Copies one field after checking its type, which is taken from the target variable. It
    // reports by throwing, because a lambda cannot return from the function around it; the catch
    // below turns that into a normal failure.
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
        // Numbers written with a fraction are refused, even 3.0, instead of being rounded.
        if (!it->is_number_integer()) throw std::runtime_error(where + "/" + key + ": expected an integer");
        const auto v = it->template get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error(where + "/" + key + ": out of 32-bit range");
      }
      out = it->template get<T>();
    };
    get(doc, "typeMap", data.typeMap, "");
    get(doc, "isSetupRemoteConfig", data.isSetupRemoteConfig, "");
    // Null is allowed for stages, background and saveStep, and leaves each as it was; get refuses
    // it for every other field.
    if (auto it = doc.find("stages"); it != doc.end() && !it->is_null()) {
      if (!it->is_array()) return fail("/stages: expected an array");
      for (size_t i = 0; i < it->size(); ++i) {
        const json& js = (*it)[i];
        const std::string where = "/stages/" + std::to_string(i);
        if (!js.is_object()) return fail(where + ": expected an object");
        auto s = std::make_shared<StageData>();
        // The enum is read through a plain integer, since the helper handles only bool, string and
        // integers. Starting from the current value keeps the default when the key is absent.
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
          // Makes an empty array give an empty list, while null or a missing key leaves saveStep
          // unset.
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
    // Messages thrown by get already carry the path, so they are passed on unchanged.
    return fail(e.what());
  }
  return data;
}

}  // namespace lumora
