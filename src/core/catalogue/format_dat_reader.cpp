/*
 * Reads format.dat, a line-per-element profile file, into TFormat records. ReadFormatDat loads the
 * lines with any '\r' removed. ParseFormatDat then reads records from the second line on until a
 * line holding "</Product>". ReadRecord drives a TRecordReader that shares the caller's position
 * and error text. The first failure stops parsing with a message naming the 1-based line, and
 * profiles read before it stay in the vector.
 */
#include "core/catalogue/format_dat_reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "common/text_format.h"

namespace vm {

namespace {

// Used both when the file cannot be opened and when reading it fails, so either case asks the user
// to reinstall.
constexpr const char* kMissingFiles = "Can not find required files, please reinstall!";

bool Contains(const std::string& s, const char* what) {
  return s.find(what) != std::string::npos;
}

// Walks one record's lines; every failure names the 1-based line it was looking at.
class TRecordReader {
 public:
  // pos and error are references to ParseFormatDat's variables, so each read advances the shared
  // position and the next record starts where this one ended.
  TRecordReader(const std::vector<std::string>& lines, std::size_t& pos, std::string& error)
      : lines_(lines), pos_(pos), error_(error) {}

  // Takes the first five double-quoted values in order: number, extension, FourCC, icon name and
  // category. Text outside the quotes and any further values are ignored.
  bool Header(TFormat& f) {
    if (!Available("a profile header")) return false;
    const std::string& line = lines_[pos_];
    std::vector<std::string> values;
    std::size_t q = line.find('"');
    while (q != std::string::npos && values.size() < 5) {
      const std::size_t close = line.find('"', q + 1);
      if (close == std::string::npos) break;
      values.push_back(line.substr(q + 1, close - q - 1));
      q = line.find('"', close + 1);
    }
    if (values.size() < 5) return Fail("a profile header with five quoted values is expected");
    if (!ToInt(values[0], f.ProfileNo, "the profile number")) return false;
    f.Extension = values[1];
    f.FourCC = values[2];
    f.IconName = values[3];
    if (!ToInt(values[4], f.categoryid, "the category")) return false;
    ++pos_;
    return true;
  }

  bool Text(std::string& out, const char* what) {
    if (!Available(what)) return false;
    if (!ValueOfLine(lines_[pos_], out)) return Fail(Format("a value line (%s) is expected", what));
    ++pos_;
    return true;
  }

  bool Int(int& out, const char* what) {
    std::string text;
    // pos_ - 1 because Text has already stepped past the line, so the error names the line that
    // held the number.
    return Text(text, what) && ToInt(text, out, what, pos_ - 1);
  }

  // The value is read as a 32-bit int and then widened, so numbers beyond INT_MAX are rejected
  // even for the 64-bit fields.
  bool Int64(std::int64_t& out, const char* what) {
    int v = 0;
    if (!Int(v, what)) return false;
    out = v;
    return true;
  }

  bool Skip(const char* what) {
    if (!Available(what)) return false;
    ++pos_;
    return true;
  }

  // An optional text element: "<Tag>value</Tag>", the empty form "<Tag/>", or absent.
  bool OptionalText(const std::string& tag, std::string& out) {
    if (pos_ >= lines_.size()) return true;  // the closing lines report the early end
    const std::string& line = lines_[pos_];
    // An opening tag means a value line and the empty form is skipped. Any other line is left for
    // the next read, so an absent element consumes nothing.
    if (Contains(line, ("<" + tag + ">").c_str())) return Text(out, tag.c_str());
    if (Contains(line, ("<" + tag + "/>").c_str())) ++pos_;
    return true;
  }

  bool OptionalInt(const std::string& tag, int& out) {
    // When the tag is absent, pos_ stays put and out keeps its earlier value (0 from TFormat).
    if (pos_ >= lines_.size() || !Contains(lines_[pos_], ("<" + tag + ">").c_str())) return true;
    return Int(out, tag.c_str());
  }

 private:
  bool Available(const char* what) {
    if (pos_ < lines_.size()) return true;
    error_ = Format("format.dat, line %zu: the file ends where %s is expected, before \"</Product>\".",
                    pos_ + 1, what);
    return false;
  }

  bool Fail(const std::string& what) {
    error_ = Format("format.dat, line %zu: %s.", pos_ + 1, what.c_str());
    return false;
  }

  bool ToInt(const std::string& text, int& out, const char* what) { return ToInt(text, out, what, pos_); }

  bool ToInt(const std::string& text, int& out, const char* what, std::size_t line) {
    if (StrictInt32(text, out)) return true;
    error_ = Format("format.dat, line %zu: \"%s\" is not an integer (%s).", line + 1, text.c_str(), what);
    return false;
  }

  const std::vector<std::string>& lines_;
  std::size_t& pos_;
  std::string& error_;
};

// The lines are consumed in a fixed order, and && stops at the first failure, leaving f partly
// filled.
bool ReadRecord(TRecordReader& r, TFormat& f) {
  int frameRate = 0;
  const bool ok =
      r.Header(f) && r.Text(f.Name, "Name") && r.Skip("the line after the name") &&
      r.Text(f.Description, "Description") && r.Text(f.SizeList, "SizeList") &&
      r.Text(f.FrameRateList, "FrameRateList") && r.Text(f.VideoBitrateList, "VideoBitrateList") &&
      r.Text(f.AudioBitrateList, "AudioBitrateList") && r.Text(f.SampleRateList, "SampleRateList") &&
      r.Text(f.ChannelsList, "ChannelsList") && r.OptionalText("AudioEnclist", f.AudioEnclist) &&
      r.OptionalText("VideoEnclist", f.VideoEnclist) && r.Skip("the line before the width") &&
      r.Int(f.Width, "Width") && r.Skip("the line after the width") && r.Int(f.Height, "Height") &&
      r.Int64(f.Video_Bitrate, "Video_Bitrate") && r.Int(frameRate, "Frame_Rate") &&
      r.Int64(f.Sample_Rate, "Sample_Rate") && r.Int64(f.Audio_Bitrate, "Audio_Bitrate") &&
      r.Int(f.Channels, "Channels") && r.Int(f.Interpolation, "Interpolation") &&
      r.Int(f.ResizeStyle, "ResizeStyle") && r.Int(f.Zoom, "Zoom") &&
      r.OptionalText("AudioEncoder", f.AudioEncoder) && r.OptionalText("VideoEncoder", f.VideoEncoder) &&
      r.OptionalInt("Norm", f.Norm) && r.OptionalInt("Formate", f.Formate) &&
      r.Skip("the closing lines of the profile") && r.Skip("the closing lines of the profile");
  // This runs whether the chain succeeded or not; frameRate is 0 when its line was not reached.
  f.Frame_Rate = frameRate / 1000.0;  // stored in thousandths: 29970 is 29.97
  return ok;
}

}  // namespace

// Takes the text between the first '>' and the next '<': "<Name>MP4</Name>" gives "MP4". A line
// lacking either character returns false and leaves value unchanged.
bool ValueOfLine(const std::string& line, std::string& value) {
  const std::size_t open = line.find('>');
  if (open == std::string::npos) return false;
  const std::size_t close = line.find('<', open + 1);
  if (close == std::string::npos) return false;
  value = line.substr(open + 1, close - open - 1);
  return true;
}

// Accepts only an optional sign followed by digits after trimming; ERANGE and the int bounds
// reject overflow, so "2147483648" fails and "-2147483648" passes.
bool StrictInt32(const std::string& text, int& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseFormatDat(const std::vector<std::string>& lines, std::vector<TFormat>& profiles,
                    std::string& error) {
  std::size_t pos = 1;  // line 1 is never examined
  while (true) {
    if (pos >= lines.size()) {
      error = Format("format.dat, line %zu: the file ends before \"</Product>\".", pos + 1);
      return false;
    }
    // Checked before each record, so a "</Product>" on the second line gives success with no
    // profiles.
    if (Contains(lines[pos], "</Product>")) return true;
    TFormat f;
    TRecordReader reader(lines, pos, error);
    if (!ReadRecord(reader, f)) return false;
    profiles.push_back(std::move(f));
  }
}

bool ReadFormatDat(const std::string& fileName, std::vector<TFormat>& profiles, std::string& error) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    error = kMissingFiles;
    return false;
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Dropping the CR lets CRLF files parse like LF ones; binary mode keeps it to be dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // A read error is reported like a missing file, while reaching the end of the file is the normal
  // stop.
  if (in.bad()) {
    error = kMissingFiles;
    return false;
  }
  return ParseFormatDat(lines, profiles, error);
}

}  // namespace vm
