#include "platform/services/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#ifndef LUMORA_VERSION
#define LUMORA_VERSION "0.0.0"
#endif

namespace engine {

const char* ToString(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhone:
      return "IPhonePlayer";
    case RuntimePlatform::Desktop:
      break;
  }
  return "Desktop";
}

DeviceInfo DeviceInfo::ThisMachine() {
  DeviceInfo info;
  info.version = LUMORA_VERSION;
  utsname name{};
  info.deviceModel = uname(&name) == 0 ? std::string(name.sysname) + " " + name.machine : "unknown";
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    info.systemMemorySize = static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
  // The game draws through the engine's own rasteriser or SDL's renderer; neither has memory
  // of its own to report.
  info.graphicsDeviceName = "Lumora renderer";
  info.graphicsDeviceVendor = "Lumora";
  info.graphicsDeviceVersion = "1.0";
  return info;
}

}  // namespace engine
