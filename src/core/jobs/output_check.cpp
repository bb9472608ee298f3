/*
 * Works out, before a run, what each task's output must hold and how long it must last, then
 * checks the written file against that when the task ends. Prepare fills expected_ with one
 * expectation per task index from Expect, which probes every input. Verify and Settle only read
 * that vector afterwards. At a task's end Settle calls Verify, which shortens the expectation to
 * what the engine read (AsRead) and runs Check; Check opens the file for its streams, then
 * MeasureDuration for its length, and Settle names or removes the temporary output.
 */
#include "core/jobs/output_check.h"

#include <algorithm>

#include "common/text_format.h"
#include "core/jobs/part_file.h"
#include "core/jobs/stream_fit.h"
#include "engine/av_entry_points.h"
#include "engine/transcode/ext_options.h"
#include "media/custom_av_probe.h"

namespace vm {
namespace {

constexpr std::int64_t kSecond = 1000000;

// An input's "vn"/"an" extra option turns that kind of stream off (an audio file's cover).
bool TurnedOff(const std::string& extOptions, const char* name) {
  // The last occurrence of the option decides: "vn=1" then "vn=0" leaves the stream on, and any
  // value but "0" turns it off.
  bool off = false;
  for (const auto& [key, value] : ParseExtOptions(extOptions))
    if (key == name) off = value != "0";
  return off;
}

bool SoundOrPicture(const AVStream* stream) {
  // Attached pictures (cover art) are stored as video streams but count as neither; other video
  // and all audio streams do.
  const AVMediaType kind = stream->codecpar->codec_type;
  return (kind == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
         kind == AVMEDIA_TYPE_AUDIO;
}

// Streams other than sound and pictures, which the container's length may include.
bool HasOtherStreams(const AVFormatContext* context) {
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (!SoundOrPicture(context->streams[i])) return true;
  return false;
}

// The length of the sound and pictures where the streams tell it (a subtitle may outlast
// them); -1 when no stream does.
std::int64_t SoundAndPictureLength(const AVFormatContext* context) {
  const AVRational micro{1, 1000000};
  std::int64_t length = -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (!SoundOrPicture(stream)) continue;
    std::int64_t d = -1;
    if (stream->duration > 0) {
      d = lav::av_rescale_q(stream->duration, stream->time_base, micro);
    } else if (const AVDictionaryEntry* tag = lav::av_dict_get(stream->metadata, "DURATION", nullptr, 0)) {
      // Matroska's per-track "HH:MM:SS.nnnnnnnnn".
      const std::string text = tag->value;
      // A tag such as "01:02:03.5" splits at the first and last colon into 1 h, 2 min and 3.5 s,
      // which is 3723500000 µs; any part that does not parse leaves d at -1.
      const auto first = text.find(':'), second = text.rfind(':');
      double h = 0, m = 0, sec = 0;
      if (first != std::string::npos && second > first && TextToFloat(text.substr(0, first), h) &&
          TextToFloat(text.substr(first + 1, second - first - 1), m) &&
          TextToFloat(text.substr(second + 1), sec))
        d = static_cast<std::int64_t>((h * 3600 + m * 60 + sec) * 1e6);
    }
    // A stream of unknown length stays at -1, so it never lowers the maximum.
    length = std::max(length, d);
  }
  return length;
}

// What one input adds to a task: video or sound that is present and not switched off, and its
// length from its start time on.
struct TSourceFacts {
  bool video = false;
  bool audio = false;
  std::int64_t section = -1;  // microseconds from the input's start on
};

TSourceFacts ProbeSource(const TInputOptions& input) {
  TSourceFacts facts;
  TCustomAVProbe probe;
  // An empty name or a file the probe cannot open gives no streams and an unknown section (-1).
  if (input.FileName.empty() || !probe.Open(input.FileName, input.FileFormat)) return facts;
  facts.video = probe.VideoStreamCount() > 0 && !TurnedOff(input.ExtOptions, "vn");
  facts.audio = probe.AudioStreamCount() > 0 && !TurnedOff(input.ExtOptions, "an");
  TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  std::int64_t length = info.Duration;
  // Subtitle or data streams may stretch the container's length, so the shorter length of the
  // sound and pictures wins when the streams tell it.
  if (length > 0 && HasOtherStreams(probe.FormatContext())) {
    const std::int64_t kept = SoundAndPictureLength(probe.FormatContext());
    if (kept > 0) length = std::min(length, kept);
  }
  if (length > 0) {
    // Example: a 90 s file with a start time of 30 s leaves 60 s; a start past the end leaves 0,
    // not a negative length.
    const std::int64_t start = input.StartTime != kNoTime && input.StartTime > 0 ? input.StartTime : 0;
    facts.section = std::max<std::int64_t>(0, length - start);
  }
  return facts;
}

struct TPacketFree {
  void operator()(AVPacket* packet) const { lav::av_packet_free(&packet); }
};

// The end of the last packet of the sound and pictures (of any stream in a file without
// them), from the first packet's time on.
std::int64_t PacketSpan(AVFormatContext* context) {
  bool any = false;
  // A file with no sound or pictures at all has every stream's packets counted instead.
  for (unsigned i = 0; i < context->nb_streams; ++i) any = any || SoundOrPicture(context->streams[i]);
  std::unique_ptr<AVPacket, TPacketFree> packet(lav::av_packet_alloc());
  if (!packet) return -1;
  std::int64_t first = AV_NOPTS_VALUE;
  std::int64_t last = AV_NOPTS_VALUE;
  const AVRational micro{1, 1000000};
  while (lav::av_read_frame(context, packet.get()) >= 0) {
    const AVStream* stream = context->streams[packet->stream_index];
    if (any && !SoundOrPicture(stream)) {
      lav::av_packet_unref(packet.get());
      continue;
    }
    // A packet without a presentation time falls back to its decoding time; one with neither is
    // skipped.
    const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (pts != AV_NOPTS_VALUE) {
      const std::int64_t begin = lav::av_rescale_q(pts, stream->time_base, micro);
      // A negative packet duration counts as 0, so an end never comes before its start.
      const std::int64_t end =
          lav::av_rescale_q(pts + std::max<std::int64_t>(packet->duration, 0), stream->time_base, micro);
      if (first == AV_NOPTS_VALUE || begin < first) first = begin;
      if (last == AV_NOPTS_VALUE || end > last) last = end;
    }
    lav::av_packet_unref(packet.get());
  }
  // Measured from the earliest start: timestamps beginning at 10 s with the last packet ending at
  // 70 s give 60 s; -1 when no packet had a time.
  return first == AV_NOPTS_VALUE ? -1 : last - first;
}

std::string Seconds(std::int64_t microseconds) {
  // Integer division truncates to hundredths first: 12345678 µs becomes 1234, shown as 12.34 s.
  return FormatGeneral(static_cast<double>(microseconds / 10000) / 100.0) + " s";
}

}  // namespace

TOutputExpectation TOutputCheck::Expect(const TTranscoder& transcoder, int taskIndex) {
  TOutputExpectation e;
  TOutputOptions output;
  transcoder.GetOutputOptions(taskIndex, 0, output);
  e.FileName = output.FileName;
  e.FitCopies = output.FitCopies;
  const int inputs = transcoder.InputCount(taskIndex);
  std::int64_t length = 0;
  for (int i = 0; i < inputs; ++i) {
    TInputOptions input;
    transcoder.GetInputOptions(taskIndex, i, input);
    const TSourceFacts facts = ProbeSource(input);
    e.Video = e.Video || facts.video;
    e.Audio = e.Audio || facts.audio;
    // Only the first input counts for a plain task, every input for a joining one; one unknown
    // section makes the whole length unknown. Joining 10 s and 20 s gives 30 s.
    if (i == 0 || output.Join) length = length < 0 || facts.section < 0 ? -1 : length + facts.section;
    if (i == 0 && input.StartTime != kNoTime && input.StartTime > 0) e.Start = input.StartTime;
  }
  e.Video = e.Video && !output.DisableVideo;
  e.Audio = e.Audio && !output.DisableAudio;
  // A container without that kind of stream (an animated GIF has no sound) drops it.
  if (const AVOutputFormat* format =
          lav::av_guess_format(output.FileFormat.empty() ? nullptr : output.FileFormat.c_str(),
                               ShownFileName(output.FileName).c_str(), nullptr)) {
    // The format is guessed from the final name, since the temporary name ends in ".part"; when no
    // format is found both flags stay as they are.
    e.Video = e.Video && format->video_codec != AV_CODEC_ID_NONE;
    e.Audio = e.Audio && format->audio_codec != AV_CODEC_ID_NONE;
  }
  if (inputs == 0) length = -1;
  // The output's own start and length then cut the section: 60 s with an output start of 10 s and
  // a length of 30 s gives 50 s, then 30 s.
  if (length >= 0 && output.StartTime != kNoTime && output.StartTime > 0)
    length = std::max<std::int64_t>(0, length - output.StartTime);
  if (output.StartTime != kNoTime && output.StartTime > 0) e.Start += output.StartTime;
  if (length >= 0 && output.Duration != kNoTime && output.Duration > 0)
    length = std::min(length, output.Duration);
  e.Duration = length;
  return e;
}

// Example: 30 s allows 1 s either way, 120 s allows 2.4 s.
std::int64_t TOutputCheck::Tolerance(std::int64_t duration) {
  return duration < 50 * kSecond ? kSecond : duration / 50;
}

std::int64_t TOutputCheck::MeasureDuration(const std::string& fileName, std::string& error) {
  TCustomAVProbe probe;
  if (!probe.Open(fileName)) {
    error = probe.LastError();
    return -1;
  }
  TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  // The header's length is used only when it is positive and no other stream could stretch it;
  // otherwise the packets are read through. error is set only when the file cannot be opened.
  if (info.Duration > 0 && !HasOtherStreams(probe.FormatContext())) return info.Duration;
  return PacketSpan(probe.FormatContext());
}

std::string TOutputCheck::Check(const TOutputExpectation& e) {
  TCustomAVProbe probe;
  if (!probe.Open(e.FileName)) return "The converted file cannot be opened: " + probe.LastError();
  if (e.Video && probe.VideoStreamCount() <= 0) return "The converted file holds no video.";
  if (e.Audio && probe.AudioStreamCount() <= 0) return "The converted file holds no sound.";
  // Closed before MeasureDuration opens the file again with a probe of its own.
  probe.Close();
  // An unknown expected length skips the length check, so the streams alone decide.
  if (e.Duration < 0) return "";
  std::string error;
  const std::int64_t length = MeasureDuration(e.FileName, error);
  if (length < 0) return "The length of the converted file cannot be read.";
  if (std::llabs(length - e.Duration) > Tolerance(e.Duration))
    return "The converted file lasts " + Seconds(length) + " instead of " + Seconds(e.Duration) + ".";
  return "";
}

void TOutputCheck::Prepare(const TTranscoder& transcoder) {
  // Cleared first, so that each position equals its task index, which Verify and Settle index by.
  expected_.clear();
  for (int i = 0; i < transcoder.TaskCount(); ++i) expected_.push_back(Expect(transcoder, i));
}

TOutputExpectation TOutputCheck::AsRead(const TOutputExpectation& expected, std::int64_t readEnd,
                                        std::string& note) {
  note.clear();
  // A negative end means the engine reported none, so the expectation from the headers stands.
  if (readEnd < 0) return expected;
  TOutputExpectation e = expected;
  e.Duration = readEnd;
  // Example: 60 s expected (tolerance 1.2 s) and 40 s read gives the note; 59.5 s read only
  // shortens the expected length.
  if (expected.Duration >= 0 && readEnd < expected.Duration - Tolerance(expected.Duration)) {
    const std::string end = FormatTime(expected.Start + readEnd);  // 00:00:01.700
    // The last two characters of the formatted time are dropped, so "00:00:01.700" shows as
    // "00:00:01.7".
    note = "the source ends at " + end.substr(0, end.size() - 2);
  }
  return e;
}

void TOutputCheck::Verify(TTerminateInfo& info) const {
  if (info.TaskIndex < 0 || !info.Finished || info.Exception) return;
  if (info.TaskIndex >= static_cast<int>(expected_.size())) return;
  std::string note;
  const TOutputExpectation e =
      AsRead(expected_[static_cast<std::size_t>(info.TaskIndex)], info.ReadEnd, note);
  const std::string reason = Check(e);
  if (reason.empty()) {
    const std::string copied =
        TStreamFit::CopiedText(expected_[static_cast<std::size_t>(info.TaskIndex)].FitCopies);
    // The early end and the copied streams are appended to any note already there, joined by "; ".
    for (const std::string& text : {note, copied})
      if (!text.empty()) info.Note = info.Note.empty() ? text : info.Note + "; " + text;
    return;
  }
  // A failed check turns the finished task into one with an error whose message is Check's reason.
  info.Finished = false;
  info.Exception = true;
  info.ExceptionMsg = reason;
}

void TOutputCheck::Settle(TTerminateInfo& info) const {
  if (info.TaskIndex < 0 || info.TaskIndex >= static_cast<int>(expected_.size())) return;
  // Verify runs first, so a failed check already counts as a failure when the output's fate is
  // decided below.
  Verify(info);
  const std::string& output = expected_[static_cast<std::size_t>(info.TaskIndex)].FileName;
  if (!info.Finished || info.Exception) {
    RemovePartFile(output);
    return;
  }
  // A naming failure turns the task into a failure with that message.
  const std::string failure = KeepPartFile(output);
  if (failure.empty()) return;
  info.Finished = false;
  info.Exception = true;
  info.ExceptionMsg = failure;
}

}  // namespace vm
