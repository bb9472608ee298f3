#pragma once
// The colours of an output's pictures: which primaries, transfer, matrix and range they
// carry, and what the filter graph must do to get them there from the source.
#include <string>
#include <vector>

#include "engine/av_headers.h"

namespace vm {

// One filter of a chain, in graph order.
struct TFilterStep {
  const char* name;
  std::string args;
};

struct TColourPlan {
  // The encoder's tags: what the output really holds.
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  // HDR pictures made BT.709 SDR before any other filter.
  bool toneMap = false;
  // HDR kept as it is (10-bit output with the source's tags).
  bool keepHdr = false;
  // Colour options of the scaler (":in_color_matrix=..."); empty when the scaler's
  // defaults already give the output's colours.
  std::string scaleArgs;

  bool NeedsFilters() const { return toneMap || !scaleArgs.empty(); }
};

// Players take untagged pictures smaller than 1280x720 for BT.601 and the rest for BT.709.
bool IsHdSize(int width, int height);
bool IsHdrTransfer(int transfer);

// source: the stream's parameters (colour fields and pixel format); width, height: its
// upright size; outWidth, outHeight, outFormat: the encoder's; hdrKeepable: the encoder may
// keep HDR (the setting is on and it takes 10-bit pictures).
TColourPlan PlanColour(const AVCodecParameters& source, int width, int height, int outWidth, int outHeight,
                       AVPixelFormat outFormat, bool hdrKeepable);

// The filters that make an HDR source BT.709 SDR, limited range; toneMapped is false where
// the libraries lack the tone-mapping filters and only the matrix is converted.
std::vector<TFilterStep> ToneMapSteps(const AVCodecParameters& source, AVPixelFormat outFormat,
                                      bool* toneMapped);

}  // namespace vm
