// The one configuration of stb_image this library builds with: TGA only, from memory only.
#pragma once

#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>
