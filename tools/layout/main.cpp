// kblayout OUT_DIR: writes the layout pictures made from the scan-code table, layout.svg with every layer
// and layout-<layer>.svg for each layer alone.
#include <cstdio>
#include <string>

#include "tools/layout/layout_picture.h"
#include "tools/layout/layout_svg.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the bytes as built on every platform; an existing file is replaced, but a
  // missing directory is not created.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "kblayout: cannot write %s\n", path.c_str());
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closes even after a short write, and counts in the result because buffered bytes may only
  // reach the disk, and fail, here.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) std::fprintf(stderr, "kblayout: writing %s failed\n", path.c_str());
  return written && closed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kblayout OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const auto keys = kblayout::BuildLayoutPicture();
  bool ok = WriteFile(dir + "/layout.svg", kblayout::AllLayersSvg(keys));
  for (kblayout::Layer layer : kblayout::kLayers) {
    // WriteFile stands left of && so that each layer is still written after an earlier failure,
    // while ok stays false.
    ok = WriteFile(dir + "/layout-" + kblayout::LayerFileSuffix(layer) + ".svg",
                   kblayout::OneLayerSvg(keys, layer)) &&
         ok;
  }
  return ok ? 0 : 1;
}
