#pragma once
// The reader of skeleton files (format in README.md). Strict on purpose: an unknown key, a
// wrong type, a name that points nowhere or keys out of time order is an error, so a typo in a
// hand-written character shows up at load instead of as a silently missing eye.
//
// Error text: "<source>: <JSON pointer>: <what is wrong>", for example
//   assets/skeletons/girl.json: /slots/3/bone: unknown bone "hed"
// and for text that is not JSON at all:
//   assets/skeletons/girl.json: line 4, column 7: <the parser's reason>

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class SkeletonData;

class SkeletonJson {
 public:
  // nullptr and `error` set on any fault.
  static std::shared_ptr<SkeletonData> Read(std::string_view text, const std::string& source, std::string& error);
};

}  // namespace engine
