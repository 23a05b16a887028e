// The bodies of the stb libraries, compiled once for this library.
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image_config.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
