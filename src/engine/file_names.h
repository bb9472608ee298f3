#pragma once
// File names handed to the codec libraries and the texts for their open errors; shared by
// the transcoder, the probe and the player.
#include <string>

namespace vm {

// The name to give the libraries. Names starting with one of the URL schemes the program
// accepts ("stream", "gopher", "http", "pipe", "rtp", "tcp", "udp", and "unicode") pass
// unchanged; any other name that contains ':' goes through the "file:" protocol so that a
// local file called "pipe:x.mp4" or "concat:a|b" is opened as that file and nothing else.
// Names are UTF-8 already, so characters outside ASCII reach the file system unchanged.
std::string LibraryFileName(const std::string& name);
// The reverse, for names the libraries report back.
std::string FileNameFromLibrary(const std::string& name);

// The user's text for a library error code from opening a file.
std::string OpenErrorText(const std::string& fileName, int errorCode);

// A failed write that is the disk's doing (full, too large a file, read-only, broken) and
// not the container's: the user is told which disk, and can act on it.
bool IsDiskWriteError(int errorCode);
// "No space left on the disk of "folder"." and the like, for the folder of `fileName`.
std::string DiskWriteErrorText(const std::string& fileName, int errorCode);
// Whether an engine message is one of those texts.
bool IsDiskWriteErrorText(const std::string& text);

}  // namespace vm
