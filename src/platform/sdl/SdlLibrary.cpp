// libSDL2 is opened when the engine first calls it (the window, its sound device, the locale
// when the environment names none), not linked: the headless runner neither draws nor plays
// through SDL, and loading and binding SDL's own forty-odd libraries (X11, Wayland, PulseAudio,
// ALSA, ...) was a quarter of its start to the first frame. These are the SDL functions the
// engine and its tests call, each passing on to the library's own. Without the library they
// do nothing and report failure: SDL_InitSubSystem fails, and SDL_GetError says why.
//
// A function the engine starts to use is added to the table below with its declaration from
// the SDL headers; the link fails until it is.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

struct Library {
  void* handle = nullptr;
  std::string error;  // why there is none
};

const Library& TheLibrary() {
  static const Library library = [] {
    Library l;
    l.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      const char* why = dlerror();
      l.error = std::string("libSDL2 cannot be loaded (") + (why ? why : "libSDL2-2.0.so.0 not found") + ")";
    }
    return l;
  }();
  return library;
}

void* Find(const char* name) {
  const Library& l = TheLibrary();
  return l.handle ? dlsym(l.handle, name) : nullptr;
}

}  // namespace

// RETURN NAME(PARAMETERS): the library's NAME(ARGUMENTS), or FALLBACK without it.
#define LUMORA_SDL(RETURN, NAME, PARAMETERS, ARGUMENTS, FALLBACK)                       \
  RETURN NAME PARAMETERS {                                                              \
    static const auto real = reinterpret_cast<decltype(&::NAME)>(Find(#NAME));        \
    return real ? real ARGUMENTS : FALLBACK;                                            \
  }

extern "C" {
LUMORA_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
LUMORA_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format), (flags, width, height, depth, format), nullptr)
LUMORA_SDL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags), nullptr)
LUMORA_SDL(SDL_Renderer*, SDL_CreateSoftwareRenderer, (SDL_Surface * surface), (surface), nullptr)
LUMORA_SDL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h), nullptr)
LUMORA_SDL(SDL_Window*, SDL_CreateWindow, (const char *title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags), nullptr)
LUMORA_SDL(void, SDL_Delay, (Uint32 ms), (ms), void())
LUMORA_SDL(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())
LUMORA_SDL(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())
LUMORA_SDL(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())
LUMORA_SDL(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), void())
LUMORA_SDL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
LUMORA_SDL(int, SDL_GetDisplayDPI, (int displayIndex, float * ddpi, float * hdpi, float * vdpi), (displayIndex, ddpi, hdpi, vdpi), -1)
LUMORA_SDL(const char*, SDL_GetError, (void), (), TheLibrary().error.c_str())
LUMORA_SDL(Uint64, SDL_GetPerformanceCounter, (void), (), 0)
LUMORA_SDL(Uint64, SDL_GetPerformanceFrequency, (void), (), 1)
LUMORA_SDL(SDL_Locale*, SDL_GetPreferredLocales, (void), (), nullptr)
LUMORA_SDL(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo * info), (renderer, info), -1)
LUMORA_SDL(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int *w, int *h), (renderer, w, h), -1)
LUMORA_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), -1)
LUMORA_SDL(void, SDL_GetWindowSize, (SDL_Window * window, int *w, int *h), (window, w, h), void())
LUMORA_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
LUMORA_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char *device, int iscapture, const SDL_AudioSpec *desired, SDL_AudioSpec *obtained, int allowed_changes), (device, iscapture, desired, obtained, allowed_changes), 0)
LUMORA_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on), void())
LUMORA_SDL(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
LUMORA_SDL(int, SDL_QueryTexture, (SDL_Texture * texture, Uint32 * format, int *access, int *w, int *h), (texture, format, access, w, h), -1)
LUMORA_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
LUMORA_SDL(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
LUMORA_SDL(int, SDL_RenderCopyExF, (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect * srcrect, const SDL_FRect * dstrect, const double angle, const SDL_FPoint *center, const SDL_RendererFlip flip), (renderer, texture, srcrect, dstrect, angle, center, flip), -1)
LUMORA_SDL(int, SDL_RenderCopyF, (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect * srcrect, const SDL_FRect * dstrect), (renderer, texture, srcrect, dstrect), -1)
LUMORA_SDL(int, SDL_RenderFlush, (SDL_Renderer * renderer), (renderer), -1)
LUMORA_SDL(int, SDL_RenderGeometry, (SDL_Renderer *renderer, SDL_Texture *texture, const SDL_Vertex *vertices, int num_vertices, const int *indices, int num_indices), (renderer, texture, vertices, num_vertices, indices, num_indices), -1)
LUMORA_SDL(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())
LUMORA_SDL(int, SDL_RenderReadPixels, (SDL_Renderer * renderer, const SDL_Rect * rect, Uint32 format, void *pixels, int pitch), (renderer, rect, format, pixels, pitch), -1)
LUMORA_SDL(int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect * rect), (renderer, rect), -1)
LUMORA_SDL(SDL_bool, SDL_SetHint, (const char *name, const char *value), (name, value), SDL_FALSE)
LUMORA_SDL(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * renderer, SDL_BlendMode blendMode), (renderer, blendMode), -1)
LUMORA_SDL(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a), -1)
LUMORA_SDL(int, SDL_SetTextureAlphaMod, (SDL_Texture * texture, Uint8 alpha), (texture, alpha), -1)
LUMORA_SDL(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode), -1)
LUMORA_SDL(int, SDL_SetTextureColorMod, (SDL_Texture * texture, Uint8 r, Uint8 g, Uint8 b), (texture, r, g, b), -1)
LUMORA_SDL(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h), void())
LUMORA_SDL(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect * rect, const void *pixels, int pitch), (texture, rect, pixels, pitch), -1)
LUMORA_SDL(void, SDL_free, (void *mem), (mem), void())
LUMORA_SDL(char*, SDL_getenv, (const char *name), (name), std::getenv(name))
}  // extern "C"
