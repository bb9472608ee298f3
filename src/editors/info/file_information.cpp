/*
 * Turns a media probe's information text and stream queries into the thirteen display strings of
 * TFileInformation. ReadFileInformation first resets the record and opens the file. It then pulls
 * labelled values out of the probe's text with ValueAfter, takes picture and sound facts from the
 * probe's stream queries, and gets the creation time from statx. Codec names are cut at their
 * bracketed suffix, and numbers are shaped with TwoDecimals and FormatGeneral.
 */
#include "editors/info/file_information.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "common/text_format.h"

namespace vm {

// Example: text "...Duration: 00:01:02\r..." with label "Duration: " and stop '\r' takes a window
// starting at the label and returns the 8 characters between the label and the '\r', "00:01:02".
std::string ValueAfter(const std::string& text, const std::string& label, char stop, std::size_t span) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::string();
  const std::string window = text.substr(at, span);
  // A label found at the very end of the text, or of the span, has nothing after it.
  if (window.size() <= label.size()) return std::string();
  // The search for `stop` starts past the label, so a stop character inside the label itself is
  // never matched.
  const std::size_t end = window.find(stop, label.size());
  return window.substr(label.size(), end == std::string::npos ? std::string::npos : end - label.size());
}

std::string TwoDecimals(double value) {
  // Rounding to hundredths before "%.2f" keeps the printed digits equal to the rounded value.
  // Trailing zeros are then stripped, and the point goes too: 25.0 prints "25.00", becomes "25."
  // and then "25". Because "%.2f" always prints a point, stripping never eats into the whole part,
  // so 100 stays "100".
  std::string text = Format("%.2f", std::round(value * 100) / 100);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string FileCreationText(const std::string& path) {
  struct statx sx {};
  std::time_t when = 0;
  // Asks for both the birth time and the modification time; a failing call gives an empty text.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return std::string();
  // stx_mask reports which requested fields the file system actually filled, so the birth time is
  // used only when it is present.
  when = (sx.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(sx.stx_btime.tv_sec)
                                     : static_cast<std::time_t>(sx.stx_mtime.tv_sec);
  std::tm parts{};
  if (!::localtime_r(&when, &parts)) return std::string();
  char buf[32];
  // The 19-character result plus its terminator fits the 32-byte buffer.
  std::strftime(buf, sizeof buf, "%Y-%m-%d,%H:%M:%S", &parts);
  return buf;
}

namespace {

// Today's codec description adds the profile and the stream's tag in brackets after the name.
std::string CodecName(const std::string& value) {
  // Without " (" find gives npos and the whole value is kept; "mpeg4 (Simple Profile)" gives
  // "mpeg4".
  return value.substr(0, value.find(" ("));
}

}  // namespace

bool ReadFileInformation(TCustomAVProbe& probe, const std::string& path, TFileInformation& info) {
  // Resetting first leaves every field empty when the open fails.
  info = TFileInformation();
  if (!probe.Open(path)) {
    probe.Close();
    return false;
  }
  const std::string text = probe.GetInfoText();
  // A wider span than the default 51 lets long paths through.
  const std::string p = ValueAfter(text, "File Name: ", '\r', 256);
  const std::filesystem::path file(p);
  info.Name = file.filename().string();
  // A bare name without a folder gives an empty Folder rather than "/".
  info.Folder = file.has_parent_path() ? file.parent_path().string() + "/" : std::string();
  info.Duration = ValueAfter(text, "Duration: ", '\r');
  const std::string rate = ValueAfter(text, "Bit Rate: ", '\r');
  // Only the number before the first space is kept, then " kbps" is appended: "1234 kb/s" becomes
  // "1234 kbps".
  info.BitRate = rate.substr(0, rate.find(' ')) + " kbps";
  info.Size = ValueAfter(text, "File Size: ", '\r');
  // Falls back to the opened path when the text carries no file name.
  info.Created = FileCreationText(p.empty() ? path : p);
  // A cover picture's stream is not counted as video: an audio file shows no video facts.
  if (probe.VideoStreamCount() > 0) info.VideoCodec = CodecName(ValueAfter(text, "Video: ", ','));
  TVideoStreamInfo video;
  probe.GetVideoStreamInfo(video);
  // A zero width leaves the picture size and frame rate empty.
  if (probe.VideoStreamCount() > 0 && video.Width > 0) {
    info.PictureSize = std::to_string(video.Width) + " X " + std::to_string(video.Height) + " pixels";
    // Both parts must be positive, so there is no division by zero. For example, 24000/1001 is
    // 23.976..., which is shown as "23.98 fps".
    if (video.FrameRateDen > 0 && video.FrameRateNum > 0)
      info.FrameRate = TwoDecimals(static_cast<double>(video.FrameRateNum) / video.FrameRateDen) + " fps";
  }
  info.AudioCodec = CodecName(ValueAfter(text, "Audio: ", ','));
  TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(audio);
  // The -1 of a missing value shows as an empty field.
  const auto unlessUnknown = [](const std::string& s) {
    return s.find('-') == std::string::npos ? s : std::string();
  };
  // Bits per second are divided by 1000 to give kbps; a negative rate keeps its minus sign in the
  // text and so is blanked.
  info.AudioBitRate = unlessUnknown(FormatGeneral(audio.BitRate / 1000.0) + " kbps");
  info.SampleRate = unlessUnknown(std::to_string(audio.SampleRate) + " Hz");
  info.Channels = unlessUnknown(std::to_string(audio.Channels));
  return true;
}

}  // namespace vm
