#pragma once
// A bus handler: a callable taking the post's untyped argument (std::any; empty when the poster
// gave none), bound to an owner object and one of the owner's operations. Two handlers are
// equal when both owner and operation are the same, so a part removes exactly what it
// registered by building the same handler again:
//
//   dispatcher.RegisterListener(EventID::WinLevel, EventCallback::Bind(this, &Hud::OnWin), EventType::Early);
//   dispatcher.RemoveListener(EventID::WinLevel, EventCallback::Bind(this, &Hud::OnWin));
//
// A member handler may take `const std::any&` or nothing. For a lambda, name the operation:
//
//   EventCallback(this, "OnHideSplash", [this](const std::any& p) { ... });

#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace lumora {

class EventCallback {
 public:
  using Function = std::function<void(const std::any&)>;

  EventCallback() = default;
  // A callable standing for `owner`'s operation named `operation`.
  EventCallback(const void* owner, std::string operation, Function function);

  // `owner`'s member function `method`, taking `const std::any&` or no argument.
  template <class C, class M>
  requires std::is_member_function_pointer_v<M>
  static EventCallback Bind(C* owner, M method) {
    static_assert(sizeof(M) <= kMethodBytes, "member function pointer larger than expected");
    static_assert(std::is_invocable_v<M, C*, const std::any&> || std::is_invocable_v<M, C*>,
                  "a bus handler takes const std::any& or nothing");
    EventCallback cb;
    cb.owner_ = static_cast<const void*>(owner);
    std::memcpy(cb.method_.data(), &method, sizeof(M));
    cb.invoke_ = &InvokeMethod<C, M>;
    return cb;
  }

  // Runs the handler; whatever it throws goes to the caller.
  void operator()(const std::any& param) const { invoke_(*this, param); }

  bool operator==(const EventCallback& other) const;
  explicit operator bool() const { return invoke_ != &InvokeFunction || static_cast<bool>(function_); }
  const void* owner() const { return owner_; }
  const std::string& operation() const { return operation_; }  // empty for member handlers

 private:
  // Two words on the ABIs we build for; checked at compile time for every Bind.
  static constexpr size_t kMethodBytes = 2 * sizeof(void*);
  using Invoker = void (*)(const EventCallback&, const std::any&);

  template <class C, class M>
  static void InvokeMethod(const EventCallback& self, const std::any& param) {
    M method;
    std::memcpy(&method, self.method_.data(), sizeof(M));
    C* target = static_cast<C*>(const_cast<void*>(self.owner_));
    if constexpr (std::is_invocable_v<M, C*, const std::any&>)
      (target->*method)(param);
    else
      (target->*method)();
  }
  static void InvokeFunction(const EventCallback& self, const std::any& param);

  const void* owner_ = nullptr;
  std::array<unsigned char, kMethodBytes> method_{};  // the member function pointer's bytes
  Invoker invoke_ = &InvokeFunction;
  Function function_;      // lambda handlers only
  std::string operation_;  // lambda handlers only
};

}  // namespace lumora
