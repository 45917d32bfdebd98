/*
 * Posts the component's eventID as it stands, even when it is still None.
 */
#include "core/RaiseEventHelper.h"

#include "core/EventDispatcher.h"

namespace lumora {

void RaiseEventHelper::In_Raise() { EventDispatcher::Instance().PostEvent(eventID); }

}  // namespace lumora
