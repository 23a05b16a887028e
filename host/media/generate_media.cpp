// Lays out the media of the system root: the pointer's arrow, the launcher's two icons and the demo
// model for the 3D viewer. Everything here is drawn by this program.
//
// Usage: generate_media <system root> <program folder>
#include <filesystem>
#include <iostream>
#include <string>

#include "media.h"
#include "tga_file.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <system root> <program folder>\n";
    return 2;
  }
  const std::string root = argv[1];
  const std::string media = root + "/var/share/media";
  std::error_code error;
  std::filesystem::create_directories(argv[2], error);
  if (error) {
    std::cerr << "media: cannot make " << argv[2] << ": " << error.message() << "\n";
    return 1;
  }
  const bool written = write_file(media + "/cursor/default.tga", tga_encode(cursor())) &&
                       write_file(media + "/icon/default/app/system-file-manager.tga",
                                  tga_encode(file_manager_icon())) &&
                       write_file(media + "/icon/3d.tga", tga_encode(viewer_icon())) &&
                       write_file(media + "/obj/demo.obj", bytes_of(demo_model()));
  return written ? 0 : 1;
}
