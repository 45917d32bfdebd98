#pragma once
// Posts a configured event when a user-interface control calls In_Raise (wired in the scene).

#include "core/EventID.h"
#include "platform/scene/Component.h"

namespace lumora {

class RaiseEventHelper : public engine::Component {
 public:
  EventID eventID = EventID::None;  // set on the component

  // Posts `eventID` with no argument.
  void In_Raise();
};

}  // namespace lumora
