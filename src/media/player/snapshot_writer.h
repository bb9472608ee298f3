#pragma once
// Snapshots: the file name of the next picture and writing a bitmap with the libraries'
// own image encoders (JPEG at the best quality, BMP, TGA, TIFF, GIF, PNG).
#include <string>

#include "common/bitmap.h"

namespace vm {

// The extension of the preferences' snapshot format choice (0 JPEG .. 5 PNG), "" for none.
std::string SnapshotExtension(int formatIndex);

// folder + the played file's name without folder and extension + "_" + (counter + 1) +
// extension; a missing '/' after the folder is added.
std::string SnapshotFileName(const std::string& folder, const std::string& playedFile, int counter,
                             const std::string& extension);

// Writes the picture in the format its extension names. False, leaving no file behind,
// when the folder is missing or not writable or the format is unknown.
bool WriteSnapshot(const TBitmap& bitmap, const std::string& fileName);

}  // namespace vm
