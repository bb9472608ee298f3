/*
 * Checks the built-in preset table and how TFFmpegOptions applies presets and encoder options
 * against the loaded libav libraries. The fixture loads the libraries once for the suite and
 * resets the options before each test. Most tests set "vcodec" first, then a preset or option,
 * then copy the collected settings into a freshly allocated codec context and read them back.
 * ErrorOf turns a rejected option into its message text, and PrivateText reads an encoder's
 * private option back as text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/options/codec_compat.h"
#include "engine/options/ffmpeg_options.h"
#include "support/test_paths.h"

using namespace vm;

namespace {

class PresetTest : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, because every lav:: call below needs the libraries
  // loaded; a failed load reports the loader's own message.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(LoadAVLib(kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override { opts.Reset(); }

  // Returns "" when the option is accepted and the FFmpegException text otherwise, so tests can
  // compare exact messages; any other exception type passes through.
  std::string ErrorOf(const std::string& name, const std::string& value) {
    try {
      opts.SetOption(name, value);
    } catch (const FFmpegException& e) {
      return e.what();
    }
    return "";
  }
  // av_opt_get with search flags 0 looks only at the private object's own options. The text it
  // returns is allocated by libav and freed here with av_free. If the read fails, EXPECT_GE
  // records it and the test continues; a null text then gives "".
  static std::string PrivateText(AVCodecContext* ctx, const char* name) {
    std::uint8_t* text = nullptr;
    EXPECT_GE(lav::av_opt_get(ctx->priv_data, name, 0, &text), 0) << name;
    std::string s = text ? reinterpret_cast<char*>(text) : "";
    lav::av_free(text);
    return s;
  }

  // The options under test; each test starts from its reset state.
  TFFmpegOptions opts;
};

// Lookup ignores case, so "LIBX264-Default" finds the entry stored as "libx264-default". Bare
// "default" finds nothing because this lookup adds no codec prefix.
TEST_F(PresetTest, SixteenBuiltinPresetsFoundIgnoringCase) {
  EXPECT_EQ(BuiltinPresets().size(), 16u);
  ASSERT_NE(FindBuiltinPreset("LIBX264-Default"), nullptr);
  EXPECT_STREQ(FindBuiltinPreset("LIBX264-Default")->Name, "libx264-default");
  EXPECT_STREQ(FindBuiltinPreset("libx264-main")->Text, "flags2=-dct8x8+mbtree");
  EXPECT_EQ(FindBuiltinPreset("default"), nullptr);
}

// Every setting of every preset names an option today's libx264 or the generic codec
// options have.
TEST_F(PresetTest, TranslatedNamesExistInTheEncoder) {
  const AVCodec* x264 = lav::avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  const AVClass* privClass = x264->priv_class;
  const AVClass* generic = lav::avcodec_get_class();
  // Walks every option of the class with av_opt_next, which takes the address of a class pointer,
  // so cls is passed by value and its address is used. AV_OPT_TYPE_CONST entries are skipped
  // because they are named values of other options, not options themselves.
  auto has = [](const AVClass* cls, const std::string& name) {
    const AVOption* o = nullptr;
    while ((o = lav::av_opt_next(&cls, o)))
      if (o->type != AV_OPT_TYPE_CONST && name == o->name) return true;
    return false;
  };
  for (const TBuiltinPreset& p : BuiltinPresets()) {
    std::string text = p.Text;
    std::size_t start = 0;
    // Using `<=` lets the last line be checked even without a trailing newline; `start = end + 1`
    // steps past each '\n'.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const std::size_t eq = line.find('=');
      const std::string name = line.substr(0, eq);
      std::vector<TCodecSetting> today;
      // A setting that TranslatePresetSetting does not handle is checked under its own name as a
      // generic option. A translated one may become several settings, each checked against the
      // private or the generic class by its Private flag.
      if (!TranslatePresetSetting("libx264", name, line.substr(eq + 1), today))
        today.push_back({name, line.substr(eq + 1), false});
      for (const TCodecSetting& s : today)
        EXPECT_TRUE(has(s.Private ? privClass : generic, s.Name))
            << p.Name << ": " << line << " -> " << s.Name;
    }
  }
}

// Each preset is applied to a fresh 320x240 YUV420P, 25 fps context, and avcodec_open2 must then
// return 0 for it.
TEST_F(PresetTest, EveryBuiltinPresetOpensLibx264) {
  const AVCodec* x264 = lav::avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  for (const TBuiltinPreset& p : BuiltinPresets()) {
    opts.Reset();
    opts.SetOption("vcodec", "libx264");
    ASSERT_EQ(ErrorOf("vpre", p.Name), "") << p.Name;
    TCodecContextPtr ctx(lav::avcodec_alloc_context3(x264));
    ctx->width = 320;
    ctx->height = 240;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = {1, 25};
    opts.CopyCodecOptions(mkVideo, ctx.get(), true);
    // The lock is held only for the open call and is released at the end of each pass of the loop.
    std::lock_guard lock(CodecLock());
    EXPECT_EQ(lav::avcodec_open2(ctx.get(), x264, nullptr), 0) << p.Name;
  }
}

TEST_F(PresetTest, DefaultPresetGivesTheIntendedSettings) {
  opts.SetOption("vcodec", "libx264");
  opts.SetOption("vpre", "default");  // prefixed with the codec name
  const AVCodec* x264 = lav::avcodec_find_encoder_by_name("libx264");
  TCodecContextPtr ctx(lav::avcodec_alloc_context3(x264));
  opts.CopyCodecOptions(mkVideo, ctx.get(), true);
  // Named values read back as their numbers.
  EXPECT_EQ(PrivateText(ctx.get(), "motion-est"), "1");  // hex
  EXPECT_EQ(PrivateText(ctx.get(), "partitions"), "i8x8,i4x4,p8x8,b8x8");
  EXPECT_EQ(PrivateText(ctx.get(), "direct-pred"), "1");  // spatial
  EXPECT_EQ(PrivateText(ctx.get(), "mixed-refs"), "true");
  EXPECT_EQ(PrivateText(ctx.get(), "weightb"), "true");
  EXPECT_EQ(PrivateText(ctx.get(), "weightp"), "2");  // smart
  EXPECT_EQ(PrivateText(ctx.get(), "coder"), "1");    // cabac
  EXPECT_EQ(PrivateText(ctx.get(), "sc_threshold"), "40");
  EXPECT_EQ(ctx->gop_size, 250);
  EXPECT_EQ(ctx->me_subpel_quality, 7);
  EXPECT_EQ(ctx->max_b_frames, 3);
  EXPECT_EQ(ctx->me_cmp, 256);  // chroma motion estimation
  EXPECT_FLOAT_EQ(ctx->i_quant_factor, 0.71f);

  // The reset keeps the first preset's settings out of the second context. The mixed case in the
  // name still finds the lossless preset.
  opts.Reset();
  opts.SetOption("vcodec", "libx264");
  opts.SetOption("vpre", "LIBX264-LOSSLESS_FAST");
  TCodecContextPtr lossless(lav::avcodec_alloc_context3(x264));
  opts.CopyCodecOptions(mkVideo, lossless.get(), true);
  EXPECT_EQ(PrivateText(lossless.get(), "qp"), "0");
  EXPECT_EQ(PrivateText(lossless.get(), "partitions"), "i4x4,p8x8");
  EXPECT_EQ(PrivateText(lossless.get(), "coder"), "0");  // cavlc
  EXPECT_EQ(PrivateText(lossless.get(), "fast-pskip"), "true");
}

TEST_F(PresetTest, EncoderOptionsOfTheChosenCodecAreReachable) {
  opts.SetOption("vcodec", "libx264");
  opts.SetOption("crf", "23");
  // PrivateOptions lists the chosen video encoder's private options as name and value pairs, here
  // just crf.
  EXPECT_EQ(opts.PrivateOptions(mkVideo), (std::vector<std::pair<std::string, std::string>>{{"crf", "23"}}));
  opts.SetOption("aq-mode", "nonsense");  // refused by the encoder: dropped
  // The list stays at one entry: the rejected aq-mode value raises no error and is left out.
  EXPECT_EQ(opts.PrivateOptions(mkVideo).size(), 1u);
}

// Today's slow encoders get a practical speed; what the task sets itself still wins.
TEST_F(PresetTest, SlowEncodersGetAPracticalSpeedUnlessTheTaskSetsOne) {
  struct Case {
    const char* encoder;
    std::vector<std::pair<const char*, const char*>> want;  // option, value as read back
  };
  // Each encoder is tested only when the loaded libraries have it; the expected values are the
  // texts read back.
  const Case cases[] = {
      {"libvpx-vp9", {{"cpu-used", "4"}, {"row-mt", "true"}, {"deadline", "1000000"}}},  // good
      {"libsvtav1", {{"preset", "8"}}},
      {"libaom-av1", {{"cpu-used", "8"}, {"row-mt", "true"}}},
  };
  for (const Case& c : cases) {
    const AVCodec* codec = lav::avcodec_find_encoder_by_name(c.encoder);
    if (!codec) continue;  // the missing-encoder message covers it
    opts.Reset();
    opts.SetOption("vcodec", c.encoder);
    TCodecContextPtr ctx(lav::avcodec_alloc_context3(codec));
    opts.CopyCodecOptions(mkVideo, ctx.get(), true);
    for (const auto& [name, value] : c.want) EXPECT_EQ(PrivateText(ctx.get(), name), value) << c.encoder;
  }
  const AVCodec* vp9 = lav::avcodec_find_encoder_by_name("libvpx-vp9");
  ASSERT_NE(vp9, nullptr);
  opts.Reset();
  opts.SetOption("vcodec", "libvpx-vp9");
  // An explicit cpu-used overrides the speed default, while row-mt is still set.
  opts.SetOption("cpu-used", "2");
  TCodecContextPtr chosen(lav::avcodec_alloc_context3(vp9));
  opts.CopyCodecOptions(mkVideo, chosen.get(), true);
  EXPECT_EQ(PrivateText(chosen.get(), "cpu-used"), "2");
  EXPECT_EQ(PrivateText(chosen.get(), "row-mt"), "true");
  // Encoders with sound defaults keep them.
  const AVCodec* x264 = lav::avcodec_find_encoder_by_name("libx264");
  opts.Reset();
  opts.SetOption("vcodec", "libx264");
  TCodecContextPtr plain(lav::avcodec_alloc_context3(x264));
  opts.CopyCodecOptions(mkVideo, plain.get(), true);
  EXPECT_EQ(PrivateText(plain.get(), "preset"), "medium");
}

// Preset files read through "fpre" may have leading spaces, CRLF or lone CR line ends, blank lines
// and spaces around '='. The ACODEC line sets the audio codec name in State, read back here as
// "aac".
TEST_F(PresetTest, PresetFilesAndTheirErrors) {
  const std::string dir = vmtest::ScratchDir("presets");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + name, std::ios::binary) << text;
    return dir + name;
  };
  const std::string good = write("good.ffpreset", "  g=99\r\n\r\nbf = 2\rACODEC=libfaac\n");
  opts.SetOption("fpre", good);
  std::int64_t g = 0, bf = 0;
  // The generic video codec context holds the g and bf values read from the file.
  lav::av_opt_get_int(opts.GenericCodecContext(mkVideo), "g", 0, &g);
  lav::av_opt_get_int(opts.GenericCodecContext(mkVideo), "bf", 0, &bf);
  EXPECT_EQ(g, 99);
  EXPECT_EQ(bf, 2);
  EXPECT_EQ(opts.State().AudioCodecName, "aac");

  // A line with an empty value is rejected as invalid syntax. The message starts with the file
  // path and quotes the offending line.
  const std::string noValue = write("novalue.ffpreset", "g=12\ng=\n");
  EXPECT_EQ(ErrorOf("vpre", noValue), noValue + ": Invalid syntax: \"g=\"");
  const std::string noName = write("noname.ffpreset", "=5");
  EXPECT_EQ(ErrorOf("apre", noName), noName + ": Invalid syntax: \"=5\"");
  // An unknown option name gives a message quoting both the whole line and the name and value it
  // was parsed into.
  const std::string bad = write("bad.ffpreset", "g=12\nnosuchoption=1\n");
  EXPECT_EQ(ErrorOf("spre", bad),
            bad + ": Invalid option or argument: \"nosuchoption=1\", parsed as \"nosuchoption\" = \"1\"");
  // "fpre" never looks at the built-in presets.
  EXPECT_EQ(ErrorOf("fpre", "libx264-default"), "Preset \"libx264-default\" not found");
  // A path to a missing file through "vpre" reports it as a preset not found, quoting the full
  // path.
  EXPECT_EQ(ErrorOf("vpre", dir + "missing.ffpreset"), "Preset \"" + dir + "missing.ffpreset\" not found");
}

}  // namespace
