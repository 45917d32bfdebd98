/*
 * Gives each load outcome a fixed text name; a value outside the enum gives "?".
 */
#include "platform/storage/Asset.h"

namespace engine {

const char* ToString(LoadStatus status) {
  switch (status) {
    case LoadStatus::Pending: return "Pending";
    case LoadStatus::Success: return "Success";
    case LoadStatus::NotFound: return "NotFound";
    case LoadStatus::Failed: return "Failed";
  }
  return "?";
}

}  // namespace engine
