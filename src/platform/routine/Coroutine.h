#pragma once
// The coroutine library under one name for every toolchain the game builds with. GCC and
// recent libc++ have <coroutine>; the browser build's libc++ (emscripten 3.1) still has only
// <experimental/coroutine>, whose types are the same in std::experimental. Routines spell
// them engine::coro::coroutine_handle and so on, and compile on both.

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#else
#error "this toolchain has neither <coroutine> nor <experimental/coroutine>"
#endif
