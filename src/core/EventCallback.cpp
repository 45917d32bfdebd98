/*
 * Implements named handlers held in a std::function, the empty handler and equality.
 */
#include "core/EventCallback.h"

#include <stdexcept>

namespace lumora {

EventCallback::EventCallback(const void* owner, std::string operation, Function function)
    : owner_(owner), named_(true), operation_(std::move(operation)) {
  // An empty function leaves `invoke_` at InvokeEmpty, so the handler tests false and calling it
  // throws.
  if (function) {
    function_ = std::move(function);
    invoke_ = &InvokeFunction;
  }
}

void EventCallback::InvokeFunction(const EventCallback& self, const std::any& param) { self.function_(param); }

void EventCallback::InvokeEmpty(const EventCallback&, const std::any&) { throw std::bad_function_call(); }

bool EventCallback::operator==(const EventCallback& other) const {
  if (owner_ != other.owner_ || named_ != other.named_) return false;
  // Member handlers compare by stored pointer bytes, so both Bind forms match.
  return named_ ? operation_ == other.operation_ : method_ == other.method_;
}

}  // namespace lumora
