#pragma once
// Base of everything that lives in the scene, and the weak handle that reads as empty once the
// object is gone. Objects are owned by the scene; hold a Ref<T> (never a raw pointer) across
// frames, because destruction happens at the end of the frame that asked for it.

#include <memory>
#include <string>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // True from the Destroy call until the object is released at the end of the frame.
  bool isDestroying() const { return destroying_; }

 protected:
  friend class Scene;
  friend class GameObject;
  bool destroying_ = false;
};

// A weak handle to a scene object or component. Reads as empty after the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: implicit, as a null reference
  Ref(T* raw) {           // NOLINT: implicit, so a pointer can be stored where a handle is kept
    if (raw) {
      weak_ = raw->weak_from_this();
      raw_ = raw;
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT: upcast

  T* get() const { return raw_ && !weak_.expired() ? raw_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  void reset() { weak_.reset(); raw_ = nullptr; }

 private:
  std::weak_ptr<Object> weak_;
  T* raw_ = nullptr;
};

class GameObject;
class Transform;

// A Transform lives inside its GameObject, so its handle watches the object (Transform.cpp).
template <>
class Ref<Transform> {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: implicit, as a null reference
  Ref(Transform* raw);    // NOLINT: implicit, like the other handles

  Transform* get() const;
  Transform* operator->() const { return get(); }
  Transform& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const Transform* o) const { return get() == o; }
  void reset() { object_.reset(); }

 private:
  Ref<GameObject> object_;
};

}  // namespace engine
