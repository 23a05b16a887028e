// The system root's media, drawn by our own code: the pointer's arrow, the launcher's icons, the
// 3D viewer's demo model and the list of the root's folders.
#pragma once

#include <filesystem>
#include <string>

#include "tga_file.h"

// 16 x 24, the arrow's tip at the top-left pixel (the pointer's hot spot), with soft edges.
argb_image cursor();
// 48 x 48 each.
argb_image file_manager_icon();
argb_image viewer_icon();
// An icosahedron as OBJ text.
std::string demo_model();
// Every folder below root, as the programs inside see it ("/" first), one a line.
std::string folder_list(const std::filesystem::path& root);
