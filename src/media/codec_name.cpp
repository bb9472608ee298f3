/*
 * Builds the text shown for a stream's codec. This is the decoder's short name, with its long name
 * in parentheses when that is not blank. Without a decoder it is a fixed name for MPEG-2 transport
 * streams, the library's name for a known id, or the raw codec tag.
 */
#include "media/codec_name.h"

#include "common/text_format.h"
#include "engine/av_entry_points.h"

namespace vm {

std::string DecoderCodecName(const AVCodecParameters& parameters) {
  if (const AVCodec* decoder = lav::avcodec_find_decoder(parameters.codec_id)) {
    const std::string name = decoder->name ? decoder->name : "";
    if (decoder->long_name && !Trim(decoder->long_name).empty()) return name + "(" + decoder->long_name + ")";
    return name;
  }
  if (parameters.codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  // Today's parameters carry no name of their own; the library's name for the id stands in.
  if (parameters.codec_id != AV_CODEC_ID_NONE) return lav::avcodec_get_name(parameters.codec_id);
  const unsigned tag = parameters.codec_tag;
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    const unsigned c = (tag >> (8 * i)) & 0xff;
    printable = printable && c >= 32 && c <= 126;
  }
  // When all four tag bytes are printable, they are shown low byte first as characters and then in
  // hex.
  if (printable)
    return Format("%c%c%c%c / 0x%04X", tag & 0xff, (tag >> 8) & 0xff, (tag >> 16) & 0xff, (tag >> 24) & 0xff,
                  tag);
  return Format("0x%04x", tag);
}

}  // namespace vm
