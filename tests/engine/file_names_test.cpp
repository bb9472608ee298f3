/*
 * Checks how user file names are turned into names for the media library and back, and the
 * user-facing texts for open errors. In these cases a local name with a colon, such as a concat
 * list or a path like /tmp/a:b.mp4, gains a "file:" prefix so it opens as a file. URL-like and
 * pipe names pass unchanged, and FileNameFromLibrary removes the prefix again.
 */
#include "engine/file_names.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/av_headers.h"

using namespace vm;

TEST(FileNames, LocalNamesAlwaysOpenAsFiles) {
  EXPECT_EQ(LibraryFileName("/home/u/clip.mp4"), "/home/u/clip.mp4");
  // Non-ASCII characters and spaces pass through unchanged.
  EXPECT_EQ(LibraryFileName("/home/u/Видео ☃.mp4"), "/home/u/Видео ☃.mp4");
  EXPECT_EQ(LibraryFileName("concat:a.mp4|b.mp4"), "file:concat:a.mp4|b.mp4");
  EXPECT_EQ(LibraryFileName("/tmp/a:b.mp4"), "file:/tmp/a:b.mp4");
  EXPECT_EQ(LibraryFileName("http://host/a.mp4"), "http://host/a.mp4");
  EXPECT_EQ(LibraryFileName("PIPE:0"), "PIPE:0");
  EXPECT_EQ(FileNameFromLibrary("file:/tmp/a:b.mp4"), "/tmp/a:b.mp4");
  EXPECT_EQ(FileNameFromLibrary("/tmp/x.mp4"), "/tmp/x.mp4");
}

TEST(FileNames, OpenErrorTexts) {
  EXPECT_EQ(OpenErrorText("a.mp4", AVERROR(ENOENT)), "a.mp4: no such file or directory");
  EXPECT_EQ(OpenErrorText("a.mp4", AVERROR_INVALIDDATA), "a.mp4: Unknown format");
  EXPECT_EQ(OpenErrorText("a.mp4", AVERROR(EINVAL)), "a.mp4: Error while parsing header");
  EXPECT_EQ(OpenErrorText("a.mp4", AVERROR(ENOMEM)), "a.mp4: memory allocation error occurred");
  // An I/O error gets a second explanatory line joined with CRLF.
  EXPECT_EQ(OpenErrorText("a.mp4", AVERROR(EIO)),
            "a.mp4: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.");
  EXPECT_EQ(OpenErrorText("a.mp4", AVERROR(EACCES)), "a.mp4: Error while opening file");
  // The image-name syntax text is long, so only its first line and the presence of the example
  // pattern are checked.
  EXPECT_EQ(OpenErrorText("img.jpg", AVERROR(EDOM)).rfind("img.jpg: Incorrect image filename syntax.\r\n", 0),
            0u);
  EXPECT_NE(OpenErrorText("img.jpg", AVERROR(EDOM)).find("'img%03d.jpg'."), std::string::npos);
}
