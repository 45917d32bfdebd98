#pragma once
// dynamic_cast<T*> for components, answered from a table after the first time. Where a
// component stands to T (T is at this distance from it, or it is no T) is a fact of its own
// class, the same for every component of that class, so each pair of classes is asked of the
// language runtime once. The runtime's own cast walks the class hierarchy comparing class
// names as strings at every step, and the scene, the canvases and the render pass ask it
// hundreds of times a frame.
//
// The tables are facts of the program's classes, not state of a run: every engine gets the
// same answers, so nothing is reset. Safe from any thread (classes are numbered under a lock,
// answers are kept in atomics).

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "platform/scene/Component.h"

namespace engine {

namespace detail {

// Classes beyond this many are cast by the runtime every time.
constexpr uint32_t kCastClasses = 1024;

// Per target class: for each component class number, 0 while not asked, 1 for "no T", else the
// distance from the component to its T times four plus two.
template <class T>
struct CastAnswers {
  static inline std::array<std::atomic<int32_t>, kCastClasses> of{};
};

}  // namespace detail

template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_base_of_v<std::remove_cv_t<T>, Component>) {
    return c;
  } else {
    if (!c) return nullptr;
    const uint32_t number = c->classNumber();
    if (number >= detail::kCastClasses) return dynamic_cast<T*>(c);
    std::atomic<int32_t>& answer = detail::CastAnswers<std::remove_cv_t<T>>::of[number];
    const int32_t known = answer.load(std::memory_order_relaxed);
    if (known == 1) return nullptr;
    if (known != 0) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + (known >> 2));
    T* t = dynamic_cast<T*>(c);
    const int64_t distance = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : 0;
    // A class laid out beyond the table's reach (never, in practice) is simply asked each time.
    if (distance > INT32_MAX / 8 || distance < INT32_MIN / 8) return t;
    answer.store(t ? static_cast<int32_t>(distance * 4 + 2) : 1, std::memory_order_relaxed);
    return t;
  }
}

template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<const T>(const_cast<Component*>(c));
}

}  // namespace engine
