#include "core/EventCallback.h"

namespace lumora {

EventCallback::EventCallback(const void* owner, std::string operation, Function function)
    : owner_(owner), function_(std::move(function)), operation_(std::move(operation)) {}

void EventCallback::InvokeFunction(const EventCallback& self, const std::any& param) { self.function_(param); }

bool EventCallback::operator==(const EventCallback& other) const {
  if (owner_ != other.owner_) return false;
  const bool member = invoke_ != &InvokeFunction;
  const bool otherMember = other.invoke_ != &InvokeFunction;
  if (member != otherMember) return false;
  return member ? method_ == other.method_ : operation_ == other.operation_;
}

}  // namespace lumora
