#pragma once
// A bus handler: a callable taking the post's untyped argument (std::any; empty when the poster
// gave none), bound to an owner object and one of the owner's operations. Two handlers are
// equal when both owner and operation are the same, so a part removes exactly what it
// registered by building the same handler again:
//
//   dispatcher.RegisterListener(EventID::WinLevel, EventCallback::Bind<&Hud::OnWin>(this), EventType::Early);
//   dispatcher.RemoveListener(EventID::WinLevel, EventCallback::Bind<&Hud::OnWin>(this));
//
// A member handler may take `const std::any&` or nothing. For a lambda, name the operation:
//
//   EventCallback(this, "OnHideSplash", [this](const std::any& p) { ... });
//
// A call costs one indirect jump to a small invoker: member handlers bound as
// `Bind<&Hud::OnWin>(this)` reach their member from it directly (`Bind(this, &Hud::OnWin)`
// keeps the member function pointer's bytes and calls through them: a second indirect call),
// and a lambda of at most two words that copies as plain bytes (a `[this]`
// capture) is kept in those same bytes; any other callable goes into a std::function.

#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace lumora {

class EventCallback {
 public:
  using Function = std::function<void(const std::any&)>;

  EventCallback() = default;
  // A callable standing for `owner`'s operation named `operation` (empty when `function` is).
  EventCallback(const void* owner, std::string operation, Function function);
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Function> && !std::is_null_pointer_v<std::remove_cvref_t<F>> &&
           std::is_invocable_v<const std::remove_cvref_t<F>&, const std::any&>)
      EventCallback(const void* owner, std::string operation, F&& function)
      : owner_(owner), named_(true), operation_(std::move(operation)) {
    using Stored = std::remove_cvref_t<F>;
    if constexpr (sizeof(Stored) <= kMethodBytes && alignof(Stored) <= alignof(void*) &&
                  std::is_trivially_copyable_v<Stored> && std::is_trivially_destructible_v<Stored>) {
      ::new (static_cast<void*>(method_.data())) Stored(std::forward<F>(function));
      invoke_ = &InvokeInline<Stored>;
    } else {
      function_ = Function(std::forward<F>(function));
      invoke_ = &InvokeFunction;
    }
  }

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

  // The same through a small function made for that one member function, which calls it
  // directly: one indirect call per post instead of two. Equal to the handler Bind(owner,
  // method) makes, so either form removes the other.
  //
  //   dispatcher.RegisterListener(EventID::WinLevel, EventCallback::Bind<&Hud::OnWin>(this));
  template <auto Method, class C>
  requires std::is_member_function_pointer_v<decltype(Method)>
  static EventCallback Bind(C* owner) {
    EventCallback cb = Bind(owner, Method);
    cb.invoke_ = &InvokeMember<C, Method>;
    return cb;
  }

  // Runs the handler; whatever it throws goes to the caller.
  void operator()(const std::any& param) const { invoke_(*this, param); }

  bool operator==(const EventCallback& other) const;
  explicit operator bool() const { return invoke_ != &InvokeEmpty; }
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
  template <class C, auto Method>
  static void InvokeMember(const EventCallback& self, const std::any& param) {
    C* target = static_cast<C*>(const_cast<void*>(self.owner_));
    if constexpr (std::is_invocable_v<decltype(Method), C*, const std::any&>)
      (target->*Method)(param);
    else
      (target->*Method)();
  }
  template <class F>
  static void InvokeInline(const EventCallback& self, const std::any& param) {
    (*std::launder(reinterpret_cast<const F*>(self.method_.data())))(param);
  }
  static void InvokeFunction(const EventCallback& self, const std::any& param);
  static void InvokeEmpty(const EventCallback& self, const std::any& param);

  // What a post reads first.
  Invoker invoke_ = &InvokeEmpty;
  const void* owner_ = nullptr;
  alignas(void*) std::array<unsigned char, kMethodBytes> method_{};  // member pointer or small lambda bytes
  bool named_ = false;     // a lambda handler: told apart by `operation_`, not by `method_`
  Function function_;      // lambda handlers too large for `method_`
  std::string operation_;  // lambda handlers only
};

}  // namespace lumora
