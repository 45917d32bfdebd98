#pragma once
// Implemented by components that want trigger contacts of the colliders on their own object.
// A contact exists between two colliders of different objects while their shapes overlap and
// at least one of them is a trigger. Checked once per frame after every LateUpdate:
//   frame | shapes overlap | callback on both sides
//   N     | starts         | OnTriggerEnter2D(other)
//   N+1.. | still          | OnTriggerStay2D(other)
//   M     | no longer      | OnTriggerExit2D(other)
// Disabling or deactivating one side ends an entered contact at once with OnTriggerExit2D.
// Only active and enabled components are called; they may move, enable or destroy objects.

namespace engine {

class Collider2D;

class TriggerHandler2D {
 public:
  virtual ~TriggerHandler2D() = default;
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
};

}  // namespace engine
