/*
 * Renders an opened probe's container and streams as one JSON object: file-level fields, the
 * container's tags, then one object per stream in index order. Each stream gets the common fields,
 * then video or audio fields by codec type, then language, default and forced flags, and its tags.
 * Missing or unknown values are written as null rather than left out, so each key is present for
 * its stream type.
 */
#include "cli/info_json.h"

#include <filesystem>
#include <vector>

#include "common/json_text.h"
#include "engine/av_entry_points.h"
#include "engine/picture/stream_picture.h"

namespace vm::cli {
namespace {

std::string Tags(const AVDictionary* dict) {
  TJsonObject tags;
  const AVDictionaryEntry* tag = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry. Passing the previous entry back
  // steps through the dictionary in order.
  while ((tag = lav::av_dict_get(dict, "", tag, AV_DICT_IGNORE_SUFFIX)) != nullptr)
    tags.Add(tag->key, tag->value);
  return tags.Text();
}

double Seconds(std::int64_t value, AVRational base) {
  // For example, 180000 ticks in a 1/90000 time base give 2.0 seconds. Callers check den > 0
  // first.
  return static_cast<double>(value) * base.num / base.den;
}

void AddRate(TJsonObject& object, const char* key, AVRational rate) {
  if (rate.num > 0 && rate.den > 0)
    object.Add(key, static_cast<double>(rate.num) / rate.den);
  else
    object.AddNull(key);
}

void AddName(TJsonObject& object, const char* key, const char* name) {
  if (name)
    object.Add(key, name);
  else
    object.AddNull(key);
}

void AddVideo(TJsonObject& s, const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  s.Add("width", p.width).Add("height", p.height);
  const int rotation = DisplayRotation(stream);
  const TUprightPicture upright = UprightPicture(stream, rotation);
  // Pixels wider than high widen the picture, taller ones heighten it: nothing is shrunk.
  std::int64_t shownWidth = upright.Width, shownHeight = upright.Height;
  const AVRational sar = upright.SampleAspect;
  // A 720x576 picture with 16:15 pixels is shown as 768x576. With 8:9 pixels it becomes 720x648.
  // The integer division truncates.
  if (sar.num > 0 && sar.den > 0 && sar.num > sar.den) shownWidth = shownWidth * sar.num / sar.den;
  if (sar.num > 0 && sar.den > 0 && sar.num < sar.den) shownHeight = shownHeight * sar.den / sar.num;
  s.Add("display_width", shownWidth).Add("display_height", shownHeight).Add("rotation", rotation);
  // The average rate is preferred. r_frame_rate is the fallback when its numerator is not
  // positive, and AddRate writes null unless both parts are positive.
  AddRate(s, "frame_rate", stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate);
  AddName(s, "pixel_format", lav::av_get_pix_fmt_name(static_cast<AVPixelFormat>(p.format)));
  AddName(s, "color_primaries", lav::av_color_primaries_name(p.color_primaries));
  AddName(s, "color_transfer", lav::av_color_transfer_name(p.color_trc));
  AddName(s, "color_space", lav::av_color_space_name(p.color_space));
  AddName(s, "color_range", lav::av_color_range_name(p.color_range));
  s.Add("attached_picture", IsAttachedPicture(stream));
}

void AddAudio(TJsonObject& s, const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  s.Add("sample_rate", p.sample_rate).Add("channels", p.ch_layout.nb_channels);
  char layout[128] = "";
  // Only a positive return is taken as a written layout name. Zero or a negative error gives null.
  if (lav::av_channel_layout_describe(&p.ch_layout, layout, sizeof layout) > 0)
    s.Add("channel_layout", layout);
  else
    s.AddNull("channel_layout");
  AddName(s, "sample_format", lav::av_get_sample_fmt_name(static_cast<AVSampleFormat>(p.format)));
}

std::string StreamJson(const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  TJsonObject s;
  s.Add("index", stream.index);
  AddName(s, "type", lav::av_get_media_type_string(p.codec_type));
  s.Add("codec", lav::avcodec_get_name(p.codec_id));
  AddName(s, "profile", lav::avcodec_profile_name(p.codec_id, p.profile));
  if (p.bit_rate > 0)
    s.Add("bit_rate", static_cast<std::int64_t>(p.bit_rate));
  else
    s.AddNull("bit_rate");
  if (stream.duration != AV_NOPTS_VALUE && stream.time_base.den > 0)
    s.Add("duration", Seconds(stream.duration, stream.time_base));
  else
    s.AddNull("duration");
  if (p.codec_type == AVMEDIA_TYPE_VIDEO) AddVideo(s, stream);
  if (p.codec_type == AVMEDIA_TYPE_AUDIO) AddAudio(s, stream);
  const AVDictionaryEntry* language = lav::av_dict_get(stream.metadata, "language", nullptr, 0);
  AddName(s, "language", language ? language->value : nullptr);
  s.Add("default", (stream.disposition & AV_DISPOSITION_DEFAULT) != 0);
  s.Add("forced", (stream.disposition & AV_DISPOSITION_FORCED) != 0);
  s.AddJson("tags", Tags(stream.metadata));
  return s.Text();
}

}  // namespace

std::string InfoJson(const std::string& path, TCustomAVProbe& probe) {
  // The probe must already hold an open file, because the format context is dereferenced without a
  // check.
  const AVFormatContext& context = *probe.FormatContext();
  TJsonObject file;
  file.Add("input", path);
  file.Add("container", context.iformat ? context.iformat->name : "");
  // The container duration is in AV_TIME_BASE units (microseconds), hence the 1/AV_TIME_BASE base.
  if (context.duration != AV_NOPTS_VALUE && context.duration > 0)
    file.Add("duration", Seconds(context.duration, AVRational{1, AV_TIME_BASE}));
  else
    file.AddNull("duration");
  std::error_code ec;
  // The size is read from the path as given. Any filesystem error gives null instead of failing
  // the whole report.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec)
    file.AddNull("size");
  else
    file.Add("size", static_cast<std::int64_t>(size));
  if (context.bit_rate > 0)
    file.Add("bit_rate", static_cast<std::int64_t>(context.bit_rate));
  else
    file.AddNull("bit_rate");
  file.AddJson("tags", Tags(context.metadata));
  std::vector<std::string> streams;
  for (unsigned i = 0; i < context.nb_streams; ++i) streams.push_back(StreamJson(*context.streams[i]));
  file.AddJson("streams", JsonArray(streams));
  return file.Text();
}

}  // namespace vm::cli
