#pragma once
// Thrown by the skeleton runtime for a name that does not exist (animation, skin, slot,
// attachment) or a call it cannot honour. Its text is meant for the log as it stands
// ("Animation not found: happy"); callers at a component boundary catch it and log it.

#include <stdexcept>
#include <string>

namespace engine {

class SkeletonError : public std::runtime_error {
 public:
  explicit SkeletonError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
