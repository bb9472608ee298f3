/*
 * Checks that a conversion list can be saved as text and read back, and how damaged input is
 * treated. SerializeList writes a tree of every node kind, and ParseList must rebuild it node for
 * node and write the same text again, whatever the user's number locale. Any damage makes
 * ParseList fail with an error and an empty tree. TListStore puts each damaged file aside under a
 * new name and never writes over it. After loading, ReviveList sets entry states from which files
 * exist and matches profile indexes to profile names.
 */
#include "core/list/list_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/decimal_comma_locale.h"
#include "support/test_paths.h"

namespace {

using vm::TEntryTree;
using vm::TListNode;
using vm::TTree;

// A record with every field away from a fresh record's value.
TTree FullRecord() {
  // The values differ from each other, and the products with 1000003 need more than 32 bits (10007
  // × 1000003 is over ten billion), so a swapped field or a narrower type changes the result.
  TTree t;
  t.FilePath = "filepath 1";
  t.FileName = "filename 2";
  t.ID = -21;
  t.DurationText = "durationtext 4";
  t.SizeText = "sizetext 5";
  t.ProfileName = "profilename 6";
  t.EstimatedSize = "estimatedsize 7";
  t.State = "state 8";
  t.OutputBase = "outputbase 9";
  t.Duration = 10007LL * 1000003;
  t.ProfileIndex = 143;
  t.HasAudio = true;
  t.HasVideo = true;
  t.SourceWidth = 182;
  t.SourceHeight = -105;
  t.SourcePixelAspect = 16.16 / 3.0;
  t.FourCC = "fourcc 17";
  t.Extension = "extension 18";
  t.Width = 247;
  t.Height = 260;
  t.Aspect = "aspect 21";
  t.VideoBitrate = 22007LL * 1000003;
  t.FrameRate = 23.23 / 3.0;
  t.SampleRate = 24007LL * 1000003;
  t.AudioBitrate = 25007LL * 1000003;
  t.Channels = 338;
  t.Interpolation = -189;
  t.ResizeStyle = 364;
  t.Zoom = 377;
  t.AudioEncoder = "audioencoder 30";
  t.VideoEncoder = "videoencoder 31";
  t.Norm = 416;
  t.Volume = -231;
  t.Formate = 442;
  t.EffectOn = true;
  t.EffectWholeFrame = true;
  t.EffectScaleX = 37.37 / 3.0;
  t.EffectScaleY = 38.38 / 3.0;
  t.EffectLeft = -273;
  t.EffectTop = 520;
  t.EffectRight = 533;
  t.EffectBottom = -294;
  t.BandLeft = 559;
  t.BandTop = 572;
  t.BandRight = -315;
  t.BandBottom = 598;
  t.Brightness = 611;
  t.Mosaic = -336;
  t.Contrast = 637;
  t.Saturation = 650;
  t.Blur = -357;
  t.Sharpen = 676;
  t.Emboss = 689;
  t.Noise = -378;
  t.OldFilm = 715;
  t.Red = 728;
  t.Green = -399;
  t.Blue = 754;
  t.IsMerged = true;
  t.ClipOn = true;
  t.ClipStart = 61007LL * 1000003;
  t.ClipEnd = 62007LL * 1000003;
  t.CropOn = true;
  t.CropLeft = 832;
  t.CropRight = 845;
  t.CropTop = -462;
  t.CropBottom = 871;
  t.CropBandLeft = 884;
  t.CropBandRight = -483;
  t.CropBandTop = 910;
  t.CropBandBottom = 923;
  t.CropScaleX = 72.72 / 3.0;
  t.CropScaleY = 73.73 / 3.0;
  t.EdgeLeft = 962;
  t.EdgeRight = -525;
  t.EdgeTop = 988;
  t.EdgeBottom = 1001;
  // PartFiles holds two lines and AudioTracks ends with a newline, so line breaks inside a value
  // must survive the line-based text.
  t.PartFiles = "/videos/.a_(new).mp4.part\n/opt/vidmoor/Merge/Merge_Temp_(new).mp4";
  t.UserSize = true;
  t.KeepHdr = true;
  t.TargetSize = 24.5;
  t.AudioTracks = "eng, 2 channels\nfre, 6 channels\n";
  t.AudioTrack = 2;
  // Texts that a careless format would bend.
  t.FilePath = "/media/My Videos/a=b \\ c\n\"quoted\" \x01 日本.avi ";
  t.FileName = "  leading and trailing  ";
  // This overrides the earlier FrameRate, so the locale test can look for this exact text.
  t.FrameRate = 29.97;
  // 0.1 + 0.2 is not 0.3 in binary and needs 17 significant digits to come back exactly.
  t.CropScaleX = 0.1 + 0.2;
  // INT64_MIN has no positive counterpart, so negating it or parsing it as a magnitude would
  // overflow.
  t.ClipStart = INT64_MIN;
  return t;
}

TTree Named(const std::string& path, int id, const std::string& state) {
  TTree t;
  t.FilePath = t.OutputBase = path;
  t.FileName = std::filesystem::path(path).filename().string();
  t.ID = id;
  t.State = state;
  t.ProfileName = "MP4";
  t.ProfileIndex = -1;
  t.Volume = -1;
  return t;
}

TTree Line(const std::string& text) {
  TTree t;
  t.FileName = text;
  return t;
}

// Every kind of node: an entry with clip, crop and effect nodes and their detail lines, an
// unchecked entry caught converting, a merged item with its files and an effect.
TEntryTree SampleTree() {
  TEntryTree tree;
  TListNode* full = tree.AddEntry(FullRecord());
  TListNode* clip = tree.ReplaceOption(full, vm::kClipNode);
  tree.AddChild(clip, Line("StartTime = 00:00:01.000"), false, false);
  tree.AddChild(clip, Line("EndTime   = 00:00:05.500"), false, false);
  TListNode* crop = tree.ReplaceOption(full, vm::kCropNode);
  crop->Checked = false;  // switched off, values kept
  tree.AddChild(crop, Line("Cropped area size = 100 X 80"), false, false);
  TListNode* effect = tree.ReplaceOption(full, vm::kEffectNode);
  tree.AddChild(effect, Line("Brightness = 12"), false, false);

  TListNode* converting = tree.AddEntry(Named("/v/b.mp4", 3, "Converting"));
  // An unchecked entry, so Checked must come back false after the round trip.
  converting->Checked = false;

  TTree item = Named("Merged Item 1", 7, "Waiting");
  item.IsMerged = true;
  item.EffectOn = true;
  TListNode* merged = tree.AddEntry(item);
  tree.AddChild(merged, Named("/v/part 1.avi", 5, ""), false, false);
  tree.AddChild(merged, Named("/v/part 2.avi", 6, ""), false, false);
  // An option node under a merged item, beside its files.
  TListNode* mergedEffect = tree.ReplaceOption(merged, vm::kEffectNode);
  tree.AddChild(mergedEffect, Line("Noise = 4"), false, false);
  return tree;
}

void ExpectSameTree(const TEntryTree& a, const TEntryTree& b) {
  // AllNodes gives both trees in the same walk order, so nodes are compared pair by pair.
  // Asserting equal sizes first keeps the indexing in range.
  const std::vector<TListNode*> x = a.AllNodes(), y = b.AllNodes();
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i) + ": " + x[i]->Data.FileName);
    EXPECT_EQ(x[i]->Level(), y[i]->Level());
    EXPECT_EQ(x[i]->Kind(), y[i]->Kind());
    EXPECT_EQ(x[i]->Checkable, y[i]->Checkable);
    EXPECT_EQ(x[i]->Checked, y[i]->Checked);
    EXPECT_TRUE(x[i]->Data == y[i]->Data);
  }
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps line endings and bytes exactly as written.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  // The temporary stream is flushed and closed at the end of the statement, before any later read.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ListStore, EveryKindOfNodeComesBackAsItWas) {
  const TEntryTree tree = SampleTree();
  const std::string text = vm::SerializeList(tree);
  TEntryTree back;
  std::string error;
  ASSERT_TRUE(vm::ParseList(text, back, error)) << error;
  ExpectSameTree(tree, back);
  // Writing the parsed tree again gives the same text, so saving an unchanged list leaves the file
  // unchanged.
  EXPECT_EQ(vm::SerializeList(back), text);
  // Fields left at a fresh record's value are not written.
  EXPECT_EQ(text.find("\nNoise=0\n"), std::string::npos);
}

TEST(ListStore, NumbersDoNotFollowTheUsersLocale) {
  vmtest::TDecimalCommaLocale german;
  // The decimal-comma locale holds for this object's scope; the macro skips the test where such a
  // locale can't be set.
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  const TEntryTree tree = SampleTree();
  const std::string text = vm::SerializeList(tree);
  EXPECT_NE(text.find("\nFrameRate=29.97\n"), std::string::npos);
  EXPECT_EQ(text.find("29,97"), std::string::npos);
  TEntryTree back;
  std::string error;
  ASSERT_TRUE(vm::ParseList(text, back, error)) << error;
  ExpectSameTree(tree, back);
  EXPECT_EQ(back.TopLevel()[0]->Data.CropScaleX, 0.1 + 0.2);  // exactly, not to 15 digits
}

TEST(ListStore, DamagedTextGivesAnEmptyList) {
  const std::string good = vm::SerializeList(SampleTree());
  std::string flipped = good;
  // "FrameRate=" is 10 characters, so index 10 is the '2' of 29.97. It becomes '8', a
  // one-character change the parse must reject.
  flipped[good.find("FrameRate=29.97") + 10] = '8';
  std::string badCount = good;
  // The two characters after the last "End " become "99", so the count in the trailer no longer
  // matches.
  badCount.replace(good.rfind("End ") + 4, 2, "99");
  std::string newer = good;
  // Only the header line is changed, to another version.
  newer.replace(0, good.find('\n'), "VidmoorList 2");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"last line cut", good.substr(0, good.size() - 3)},
      {"a changed value", flipped},
      {"a wrong count", badCount},
      {"another version", newer},
      {"not a list", "[Setup]\nOutputDir=/tmp\n"},
      {"binary", std::string("\0\x01\x02\n", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case parses into a full tree, so the empty result shows that a failed parse also clears
    // what was there.
    TEntryTree tree = SampleTree();
    std::string error;
    EXPECT_FALSE(vm::ParseList(c.text, tree, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(tree.Empty());
  }
}

TEST(ListStore, ADamagedFileIsKeptAsideAndNeverOverwritten) {
  const std::string dir = vmtest::ScratchDir("list-store-damaged");
  const std::string file = dir + "List.dat";
  vm::TListStore store(file);
  TEntryTree tree;
  // Before anything is saved there is no file at all, which is a different result from Damaged.
  EXPECT_EQ(store.Load(tree), vm::TListLoad::NoFile);
  ASSERT_TRUE(store.Save(SampleTree()));
  EXPECT_EQ(store.Load(tree), vm::TListLoad::Loaded);
  ExpectSameTree(SampleTree(), tree);

  // The first 200 bytes of a good file stand for a cut write.
  const std::string damaged = ReadAll(file).substr(0, 200);
  WriteAll(file, damaged);
  EXPECT_EQ(store.Load(tree), vm::TListLoad::Damaged);
  EXPECT_TRUE(tree.Empty());
  // The damaged file is renamed beside the original, so the original path no longer exists.
  EXPECT_EQ(store.KeptAside(), file + ".damaged");
  EXPECT_FALSE(std::filesystem::exists(file));
  // Saving the empty tree writes to the main path and leaves the kept file byte for byte.
  ASSERT_TRUE(store.Save(tree));
  EXPECT_EQ(ReadAll(file + ".damaged"), damaged);

  // A second damaged file goes beside the first, which stays as it was.
  WriteAll(file, "garbage\n");
  EXPECT_EQ(store.Load(tree), vm::TListLoad::Damaged);
  EXPECT_EQ(store.KeptAside(), file + ".damaged-2");
  EXPECT_EQ(ReadAll(file + ".damaged"), damaged);
  EXPECT_EQ(ReadAll(file + ".damaged-2"), "garbage\n");
}

// A list nested far deeper than the program writes, with a checksum that matches.
std::string DeepList(int levels) {
  // One "Node" line is written per level, and the checksum below covers all text before the End
  // line, header included.
  std::string text = "VidmoorList 1\n";
  for (int i = 0; i < levels; ++i) text += "Node " + std::to_string(i) + " 0 0\n";
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a 64, as the file carries it
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char sum[17];
  // %016llx writes 16 zero-padded hex digits, and sum has room for those plus the terminating
  // null.
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
  return text + "End " + std::to_string(levels) + " " + sum + "\n";
}

TEST(ListStore, NestingDeeperThanWrittenIsADamagedFile) {
  TEntryTree tree;
  std::string error;
  // Three levels are the deepest the program writes, so a fourth makes the text damaged.
  ASSERT_TRUE(vm::ParseList(DeepList(3), tree, error)) << error;  // entry, option, detail
  EXPECT_FALSE(vm::ParseList(DeepList(4), tree, error));
  EXPECT_TRUE(tree.Empty());

  const std::string file = vmtest::ScratchDir("list-store-deep") + "List.dat";
  // 400000 levels go through the store itself, which must report Damaged and keep the file aside
  // unchanged.
  const std::string deep = DeepList(400000);
  WriteAll(file, deep);
  vm::TListStore store(file);
  EXPECT_EQ(store.Load(tree), vm::TListLoad::Damaged);
  EXPECT_TRUE(tree.Empty());
  EXPECT_EQ(store.KeptAside(), file + ".damaged");
  EXPECT_EQ(ReadAll(file + ".damaged"), deep);
}

TEST(ListStore, ReviveSetsTheStatesTheNextSessionNeeds) {
  TEntryTree tree;
  const struct {
    const char* path;
    const char* state;
    const char* revived;
  } cases[] = {
      {"/there/converting.avi", "Converting", "Ready"},
      {"/there/waiting.avi", "Waiting", "Ready"},
      {"/there/done.avi", "Done", "Done"},
      {"/there/ready.avi", "Ready", "Ready"},
      {"/gone/ready.avi", "Ready", "Missing"},
      {"/gone/converting.avi", "Converting", "Missing"},
      {"/there/back.avi", "Missing", "Ready"},
  };
  int id = 0;
  for (const auto& c : cases) tree.AddEntry(Named(c.path, id++, c.state));
  TTree noProfile = Named("/there/back-no-profile.avi", 20, "Missing");
  noProfile.ProfileName = vm::kNoProfileText;
  tree.AddEntry(noProfile);
  TTree item = Named("Merged Item 1", 30, "Ready");
  item.IsMerged = true;
  TListNode* merged = tree.AddEntry(item);
  tree.AddChild(merged, Named("/there/p1.avi", 31, ""), false, false);
  tree.AddChild(merged, Named("/gone/p2.avi", 32, ""), false, false);

  // rfind from position 0 tests only for the "/there/" prefix, which stands for files that still
  // exist.
  const auto exists = [](const std::string& path) { return path.rfind("/there/", 0) == 0; };
  // 33 is one more than the largest ID in the tree, 32, on the second merged file.
  EXPECT_EQ(vm::ReviveList(tree, vm::TProfileCatalogue(), exists), 33);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(tree.TopLevel()[i]->Data.State, cases[i].revived) << cases[i].path;
  // The file exists again, but the entry has no profile, so its state becomes kNoProfileText
  // rather than Ready.
  EXPECT_EQ(tree.TopLevel()[std::size(cases)]->Data.State, vm::kNoProfileText);
  // One missing file marks the whole merged item Missing, although its own name is no path.
  EXPECT_EQ(merged->Data.State, vm::kMissingState);
}

TEST(ListStore, ProfileIndexesFollowTheProfileName) {
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir())) << catalogue.LastError();
  ASSERT_GT(catalogue.Count(), 3);
  // The second profile's name is taken from the catalogue, so the cases hold for any loaded set of
  // profiles.
  const std::string second = catalogue.FormatList()[1].Name;
  TEntryTree tree;
  const struct {
    int index;
    std::string name;
    int expected;
  } cases[] = {
      {1, second, 1},                              // still the same profile
      {2, second, catalogue.IndexOfName(second)},  // moved: found by its name
      {0, "A profile that was removed", -1},       // gone: no index, the settings stay
      {-1, vm::kNoProfileText, -1},
  };
  for (const auto& c : cases) {
    TTree e = Named("/x.avi", 0, "Ready");
    e.ProfileIndex = c.index;
    e.ProfileName = c.name;
    tree.AddEntry(e);
  }
  // Every file exists here, so only the profile matching can change an entry.
  vm::ReviveList(tree, catalogue, [](const std::string&) { return true; });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(tree.TopLevel()[i]->Data.ProfileIndex, cases[i].expected) << cases[i].name;
    // The name stays even when no profile matches and the index becomes -1.
    EXPECT_EQ(tree.TopLevel()[i]->Data.ProfileName, cases[i].name);
  }
}

}  // namespace
