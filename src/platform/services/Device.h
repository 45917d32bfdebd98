#pragma once
// Facts about the application and the device it runs on, as a phone reports them: what the
// screen manager writes into the version label and the feedback mail, and which platform's
// store the game shares. The desktop and headless runners report this machine; tests set them.
//
//   const DeviceInfo& d = Services::Get().device();
//   if (d.platform == RuntimePlatform::Android) ...

#include <cstdint>
#include <string>

namespace engine {

enum class RuntimePlatform { Desktop, Android, IPhone };
const char* ToString(RuntimePlatform platform);

// The screen's orientation as the device reports it.
enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct DeviceInfo {
  std::string productName = "Lumora Makeover";
  std::string version;  // the application's version text ("0.1.0")
  RuntimePlatform platform = RuntimePlatform::Desktop;
  std::string deviceModel;
  int64_t systemMemorySize = 0;    // MB
  int64_t graphicsMemorySize = 0;  // MB
  std::string graphicsDeviceName;
  std::string graphicsDeviceVendor;
  std::string graphicsDeviceVersion;
  // Unknown: taken from the screen's shape (taller than wide is Portrait).
  ScreenOrientation orientation = ScreenOrientation::Unknown;

  // This machine: model and memory from the system, the renderer's name, the build's version.
  static DeviceInfo ThisMachine();
};

}  // namespace engine
