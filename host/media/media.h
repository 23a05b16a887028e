// The system root's media, drawn by our own code: the pointer's arrow, the launcher's icons and the
// 3D viewer's demo model.
#pragma once

#include <string>

#include "tga_file.h"

// 16 x 24, the arrow's tip at the top-left pixel (the pointer's hot spot), with soft edges.
argb_image cursor();
// 48 x 48 each.
argb_image file_manager_icon();
argb_image viewer_icon();
// An icosahedron as OBJ text.
std::string demo_model();
