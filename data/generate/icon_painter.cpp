// Paints the program's profile, category and profile-bar pictures into a folder (the
// repository's data/). Run by hand when a picture is added; the PNGs are committed.
//   QT_QPA_PLATFORM=offscreen vm_icon_painter <folder>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Chooses the drawing in ProfileIcon: Device tiles get a phone or tablet outline and nothing else,
// while Video and Audio tiles get a top strip (film holes or level bars) and a text label.
enum class Kind { Video, Audio, Device };

// One profile picture: main saves it as name + ".png", label is the text drawn, and colour is the
// base the tile's gradient and outline are shaded from.
struct Icon {
  const char* name;
  // Only the exact text "tablet" draws a tablet; any other device label draws a phone.
  const char* label;  // for devices: "phone" or "tablet"
  Kind kind;
  QRgb colour;
};

// One colour per family so related formats look related.
constexpr QRgb kMobile = 0x2e9e5b, kMpeg4 = 0x2f6fd0, kAvi = 0xe07b22, kFlash = 0xc8372d, kWindows = 0x1a8fa0,
               kMpeg = 0x7a4cc2, kOpen = 0x3d5366, kReal = 0x1f3f8a, kDevice = 0x4b6f8f, kAudio = 0xd99a1e,
               kLossless = 0x8a6d3b;

// Each entry becomes one 32 x 32 PNG, saved on its own, so the order of the entries only sets the
// order of writing.
const Icon kIcons[] = {
    {"ICON3GP", "3GP", Kind::Video, kMobile},
    {"ICON3G2", "3G2", Kind::Video, kMobile},
    {"ICONMP4", "MP4", Kind::Video, kMpeg4},
    {"ICONHEVC", "HEVC", Kind::Video, kMpeg4},
    {"ICONMOV", "MOV", Kind::Video, kMpeg4},
    {"ICONAV1", "AV1", Kind::Video, kOpen},
    {"ICONGIF", "GIF", Kind::Video, kOpen},
    {"ICONPSP", "PSP", Kind::Video, kMpeg4},
    {"ICONPS3", "PS3", Kind::Video, kMpeg4},
    {"ICONXVID", "XVID", Kind::Video, kAvi},
    {"ICONDIVX", "DIVX", Kind::Video, kAvi},
    {"ICONFLV", "FLV", Kind::Video, kFlash},
    {"ICONWMV", "WMV", Kind::Video, kWindows},
    {"ICONASF", "ASF", Kind::Video, kWindows},
    {"ICONMPEG", "MPEG", Kind::Video, kMpeg},
    {"ICONDVD", "DVD", Kind::Video, kMpeg},
    {"ICONMKV", "MKV", Kind::Video, kOpen},
    {"ICONRM", "RM", Kind::Video, kReal},
    {"ICONOGG", "OGG", Kind::Video, kOpen},
    {"ICONWEBM", "WEBM", Kind::Video, kOpen},
    {"ICONPHONE", "phone", Kind::Device, kDevice},
    {"ICONTABLET", "tablet", Kind::Device, kDevice},
    {"ICONMP3", "MP3", Kind::Audio, kAudio},
    {"ICONAAC", "AAC", Kind::Audio, kAudio},
    {"ICONM4A", "M4A", Kind::Audio, kAudio},
    {"ICONWAV", "WAV", Kind::Audio, kLossless},
    {"ICONAC3", "AC3", Kind::Audio, kAudio},
    {"ICONFLAC", "FLAC", Kind::Audio, kLossless},
    {"ICONMP2", "MP2", Kind::Audio, kAudio},
    {"ICONWMA", "WMA", Kind::Audio, kWindows},
    {"ICONOPUS", "OPUS", Kind::Audio, kOpen},
};

// Category pictures: 0 Recent, 1 Common Video, 2 Phone, 3 Audio, 4 User Defined.
const struct {
  // Drawn centred on the tile, fitted to 12 px of its width.
  const char* letter;
  // The index of an entry in kCategories becomes the number in its file name (CATEGORY0.png for
  // "R"), so reordering renames the pictures.
  QRgb colour;
} kCategories[] = {{"R", 0x6b7b8c}, {"3", kMobile}, {"P", kDevice}, {"A", kAudio}, {"U", 0x2876d4}};

// Above 100 lightens by that percentage; at or below it darkens by the mirror value, so 85 becomes
// darker(115), 60 becomes darker(140), and 100 becomes darker(100), which leaves the colour as it
// is.
QColor Shade(QRgb rgb, int factor) {
  return factor > 100 ? QColor(rgb).lighter(factor) : QColor(rgb).darker(200 - factor);
}

// Top-to-bottom gradient from 125 to 85 with a 60 outline; callers pass rectangles on half pixels
// so the 1 px pen falls on pixel centres.
void Tile(QPainter& p, const QRectF& r, QRgb colour, qreal radius) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, Shade(colour, 125));
  g.setColorAt(1, Shade(colour, 85));
  p.setPen(QPen(Shade(colour, 60), 1));
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
}

// The largest bold font up to `maxPixels` whose text fits `width`.
QFont FittingFont(const QString& text, int width, int maxPixels) {
  // Steps down from maxPixels one pixel at a time; when nothing fits, the loop ends with the last
  // size tried, 7 px, so the text may then overflow.
  QFont f("DejaVu Sans");
  f.setBold(true);
  for (int px = maxPixels; px > 6; --px) {
    f.setPixelSize(px);
    if (QFontMetrics(f).horizontalAdvance(text) <= width) break;
  }
  return f;
}

void Device(QPainter& p, bool tablet) {
  // Tablet: a landscape 19 x 15 body; phone: a portrait 11 x 19 body, both centred on the 32 px
  // tile.
  const QRectF body = tablet ? QRectF(6.5, 9.5, 19, 15) : QRectF(10.5, 6.5, 11, 19);
  p.setPen(QPen(Qt::white, 1.6));
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawRoundedRect(body, 2, 2);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  // The home button sits 2.2 px inside the right edge of the tablet and the bottom edge of the
  // phone.
  if (tablet)
    p.drawEllipse(QPointF(body.right() - 2.2, body.center().y()), 1, 1);
  else
    p.drawEllipse(QPointF(body.center().x(), body.bottom() - 2.2), 1, 1);
}

// The device branch returns early, so device tiles carry no strip and no text.
QImage ProfileIcon(const Icon& icon) {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Tile(p, QRectF(0.5, 0.5, 31, 31), icon.colour, 5);
  if (icon.kind == Kind::Device) {
    Device(p, QString(icon.label) == "tablet");
    return img;
  }
  // A strip at the top tells video (film holes) from audio (level bars).
  p.setPen(Qt::NoPen);
  // A translucent dark band over rows 4 to 12, across all but the outer pixel, under the white
  // marks.
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawRect(QRectF(1, 4, 30, 8));
  p.setBrush(QColor(255, 255, 255, 220));
  if (icon.kind == Kind::Video) {
    // Five holes 3 px wide every 6 px from x = 3; the last spans x 27 to 30, inside the band's 1
    // to 31.
    for (int i = 0; i < 5; ++i) p.drawRect(QRectF(3 + i * 6, 6, 3, 4));
  } else {
    const int heights[] = {3, 6, 4, 7, 5, 2, 6, 4};
    // Every bar ends at y = 11 so the tops vary: bar 3 (height 7) spans x 13 to 15 and y 4 to 11.
    for (int i = 0; i < 8; ++i) p.drawRect(QRectF(4 + i * 3, 11 - heights[i], 2, heights[i]));
  }
  const QString label(icon.label);
  // The label may use 28 of the 32 px and at most 12 px of height, centred in rows 13 to 30 below
  // the strip.
  p.setFont(FittingFont(label, 28, 12));
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 13, 32, 17), Qt::AlignCenter, label);
  return img;
}

QImage CategoryIcon(const char* letter, QRgb colour) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Tile(p, QRectF(0.5, 0.5, 15, 15), colour, 3);
  p.setFont(FittingFont(letter, 12, 11));
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, letter);
  return img;
}

// The profile bar's background: normal, hover and pressed states stacked, 489 x 21 each.
QImage ProfileBarStrip() {
  // Three 21 px bands, one per button state, fill all 63 rows; RGB32 has no alpha, so every pixel
  // is painted.
  QImage img(489, 63, QImage::Format_RGB32);
  QPainter p(&img);
  const QColor base(40, 61, 81);
  const int shades[] = {100, 125, 80};
  for (int s = 0; s < 3; ++s) {
    const QRect r(0, s * 21, 489, 21);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // Same rule as Shade: 125 lightens, 80 gives darker(120), and 100 keeps the base.
    const QColor c = shades[s] > 100 ? base.lighter(shades[s]) : base.darker(200 - shades[s]);
    g.setColorAt(0, c.lighter(130));
    g.setColorAt(1, c);
    p.fillRect(r, g);
    p.setPen(c.darker(140));
    // Shrinking by one pixel keeps the border's right and bottom lines inside each band's 489 x 21
    // cell.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  return img;
}

bool Save(const QImage& img, const QString& path) {
  if (img.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // QFont and text drawing need a QGuiApplication, so it exists before anything is painted.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vm_icon_painter <folder>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
  bool ok = true;
  // Save runs before "&& ok", so one failed file does not stop the rest from being written; any
  // failure makes the exit code 1.
  for (const Icon& icon : kIcons) ok = Save(ProfileIcon(icon), dir + icon.name + ".png") && ok;
  for (int c = 0; c < 5; ++c)
    ok = Save(CategoryIcon(kCategories[c].letter, kCategories[c].colour),
              dir + QString("CATEGORY%1.png").arg(c)) &&
         ok;
  // The three-state strip goes to profile_bak.png beside the icons.
  ok = Save(ProfileBarStrip(), dir + "profile_bak.png") && ok;
  return ok ? 0 : 1;
}
