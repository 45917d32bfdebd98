/* The Ogg Vorbis decoder: Debian's stb_vorbis (libstb-dev), compiled once, here, as C. Clips
   are decoded from the file's bytes in memory, so the stdio half is left out, and the push
   API is not needed. Everything else in the engine reaches it through VorbisDecoder. */
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
