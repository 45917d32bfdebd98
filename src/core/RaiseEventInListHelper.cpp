/*
 * Turns a control's index into a bus event; while eventList is empty, every index is out of range.
 */
#include "core/RaiseEventInListHelper.h"

#include "core/EventDispatcher.h"

namespace lumora {

void RaiseEventInListHelper::In_Raise(int index) {
  if (index < 0 || static_cast<size_t>(index) >= eventList.size()) return;
  EventDispatcher::Instance().PostEvent(eventList[static_cast<size_t>(index)]);
}

}  // namespace lumora
