#pragma once
// Posts one of a configured list of events when a user-interface control calls In_Raise(index).

#include <vector>

#include "core/EventID.h"
#include "platform/scene/Component.h"

namespace lumora {

class RaiseEventInListHelper : public engine::Component {
 public:
  std::vector<EventID> eventList;  // set on the component

  // Posts eventList[index] with no argument; an index outside the list posts nothing.
  void In_Raise(int index);
};

}  // namespace lumora
