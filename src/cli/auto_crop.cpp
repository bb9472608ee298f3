/*
 * Runs the black-bar finder over the entry's clip range, or over 0 and 0 when clipping is off.
 * When bars are found, it turns cropping on with the picture's four edges and reports them in
 * `found`.
 */
#include "cli/auto_crop.h"

#include "media/black_bar_finder.h"

namespace vm::cli {

bool ApplyAutoCrop(const std::string& path, TTree& e, std::string& found, std::string& error) {
  TBlackBarFinder finder;
  TBlackBars bars;
  if (!finder.Find(path, e.ClipOn ? e.ClipStart : 0, e.ClipOn ? e.ClipEnd : 0, bars)) {
    error = finder.LastError();
    return false;
  }
  if (!bars.Found) {
    // Finding no bars still counts as success, and the entry's crop settings are left untouched.
    found = "no black bars found; nothing cropped";
    return true;
  }
  const TPictureArea& p = bars.Picture;
  e.CropOn = true;
  e.EdgeLeft = p.Left;
  e.EdgeTop = p.Top;
  e.EdgeRight = p.Right;
  e.EdgeBottom = p.Bottom;
  found = "black bars found; cropping to " + std::to_string(p.Left) + ":" + std::to_string(p.Top) + ":" +
          std::to_string(p.Right) + ":" + std::to_string(p.Bottom);
  return true;
}

}  // namespace vm::cli
