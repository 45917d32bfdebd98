#pragma once
// The numbers of .NET's remoting binary format that the save file's writer and reader share:
// record kinds, member type kinds and primitive kinds, and the generic list's type name. Only
// GameDataWriter.cpp and GameDataReader.cpp include this; everything else goes through
// GameDataFormat.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora::nrbf {

// Record kinds (the first byte of every record).
enum : uint8_t {
  kHeader = 0x00,
  kClassWithId = 0x01,
  kSystemClassWithMembers = 0x02,
  kClassWithMembers = 0x03,
  kSystemClassWithMembersAndTypes = 0x04,
  kClassWithMembersAndTypes = 0x05,
  kObjectString = 0x06,
  kBinaryArray = 0x07,
  kMemberPrimitiveTyped = 0x08,
  kMemberReference = 0x09,
  kObjectNull = 0x0A,
  kMessageEnd = 0x0B,
  kBinaryLibrary = 0x0C,
  kObjectNullMultiple256 = 0x0D,
  kObjectNullMultiple = 0x0E,
  kArraySinglePrimitive = 0x0F,
  kArraySingleObject = 0x10,
  kArraySingleString = 0x11,
  kMethodCall = 0x15,
  kMethodReturn = 0x16,
};

// Member type kinds (what a class record says a member holds).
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

// Primitive kinds.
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

// Array kinds of a BinaryArray record.
enum : uint8_t {
  kArraySingle = 0,
  kArrayJagged = 1,
  kArrayRectangular = 2,
  kArraySingleOffset = 3,
  kArrayJaggedOffset = 4,
  kArrayRectangularOffset = 5,
};

// "System.Collections.Generic.List`1[[<element>, <library>]]", the name .NET gives List<T>.
inline std::string ListName(std::string_view element, std::string_view library) {
  std::string name = "System.Collections.Generic.List`1[[";
  name += element;
  name += ", ";
  name += library;
  name += "]]";
  return name;
}

}  // namespace lumora::nrbf
