#pragma once
// The crop window's arithmetic, without widgets: between the left box (window pixels) and the
// source picture as the user sees it (turned upright, in the source's stored pixels, which
// the conversion crops), the clipping of the band to the picture and the corrections of the
// four edge numbers.
namespace vm {

// Right and bottom are exclusive.
struct TCropRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TCropRect&) const = default;
};

enum class TCropEdge { Left, Right, Top, Bottom };

class TCropGeometry {
 public:
  TCropGeometry() = default;
  // picture: where the frame is drawn in the box; the frame's size in source pixels.
  TCropGeometry(const TCropRect& picture, int frameWidth, int frameHeight);
  // The frame fitted and centred in a box of boxWidth x boxHeight, drawn in the shape it is
  // shown (pixelAspect: width over height of one source pixel, 0 for square).
  static TCropGeometry Fitted(int frameWidth, int frameHeight, double pixelAspect, int boxWidth,
                              int boxHeight);

  bool Valid() const {
    return picture_.Width() > 0 && picture_.Height() > 0 && frameWidth_ > 0 && frameHeight_ > 0;
  }
  const TCropRect& Picture() const { return picture_; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  // Source pixels per window pixel.
  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  TCropRect WholeFrame() const { return {0, 0, frameWidth_, frameHeight_}; }

  // A band in window pixels (it may reach outside the picture) as source pixels: clipped to
  // the picture, scaled and rounded; never less than one pixel.
  TCropRect EdgesOfBand(const TCropRect& band) const;
  // Source edges as a band in window pixels, rounded.
  TCropRect BandOfEdges(const TCropRect& edges) const;
  // Edges inside the frame, at least one pixel wide and high.
  TCropRect Kept(TCropRect edges) const;

 private:
  TCropRect picture_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  double scaleX_ = 0;
  double scaleY_ = 0;
};

// The edge numbers after the user changed one of them: an edge that comes within ten pixels
// of (or passes) its opposite edge is set twenty pixels from it. The caller keeps the result
// inside the frame.
TCropRect CorrectedEdges(TCropRect edges, TCropEdge changed);

}  // namespace vm
