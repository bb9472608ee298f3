/*
 * Holds a fixed table of named libx264 option sets and finds one by name. The table is built once,
 * on the first call to BuiltinPresets, and lasts for the rest of the program, so pointers returned
 * by FindBuiltinPreset stay valid.
 */
#include "common/text_format.h"
#include "engine/options/ffmpeg_options.h"

namespace vm {

// The built-in presets, in the old libx264 option names; codec_compat turns them into
// today's when they are applied.
const std::vector<TBuiltinPreset>& BuiltinPresets() {
  // Sixteen entries, in alphabetical order of name, with each name appearing once. Each option
  // text has one key=value pair per line, separated by "\n". A value such as "+parti8x8-partb8x8"
  // lists flags to set with "+" and to clear with "-". For example, "libx264-main" holds the
  // single line "flags2=-dct8x8+mbtree", which clears dct8x8 and sets mbtree. Presets differ in
  // which keys they list as well as in their values; "libx264-lossless_ultrafast", for instance,
  // has no wpredp line.
  static const std::vector<TBuiltinPreset> presets = {
      {"libx264-baseline", "coder=0\nbf=0\nflags2=-wpred-dct8x8+mbtree\nwpredp=0"},
      {"libx264-default",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method="
       "hex\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp="
       "0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirectpred=1\ntrellis=1\nflags2=+mixed_refs+wpred+"
       "dct8x8+fastpskip+mbtree\nwpredp=2"},
      {"libx264-fastfirstpass",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_"
       "method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=-bpyramid-"
       "wpred-mixed_refs-dct8x8+fastpskip+mbtree\nwpredp=2"},
      {"libx264-hq",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method="
       "umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp="
       "0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=4\ndirectpred=3\ntrellis=1\nflags2=+wpred+mixed_refs+"
       "dct8x8+fastpskip+mbtree\nwpredp=2"},
      {"libx264-ipod320",
       "coder=0\nbf=0\nflags2=-wpred-dct8x8+mbtree\nlevel=13\nmaxrate=768000\nbufsize=3000000\nwpredp=0"},
      {"libx264-ipod640",
       "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8+mbtree\nlevel=30\nmaxrate=10000000\nbufsize="
       "10000000\nwpredp=0"},
      {"libx264-lossless_fast",
       "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8\nme_"
       "method=hex\nsubq=3\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip+mbtree\ncqp=0\nwpredp=0"},
      {"libx264-lossless_max",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_"
       "method=esa\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=16\ndirectpred=1\nflags2=+mixed_refs+dct8x8+fastpskip+"
       "mbtree\ncqp=0\nwpredp=2"},
      {"libx264-lossless_medium",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_"
       "method=hex\nsubq=5\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip+mbtree\ncqp=0\nwpredp=2"},
      {"libx264-lossless_slow",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_"
       "method=umh\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=2\ndirectpred=1\nflags2=+dct8x8+fastpskip+mbtree\ncqp="
       "0\nwpredp=2"},
      {"libx264-lossless_slower",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_"
       "method=umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=4\ndirectpred=1\nflags2=+mixed_refs+dct8x8+fastpskip+"
       "mbtree\ncqp=0\nwpredp=2"},
      {"libx264-lossless_ultrafast",
       "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_"
       "method=dia\nsubq=0\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip+mbtree\ncqp=0"},
      {"libx264-main", "flags2=-dct8x8+mbtree"},
      {"libx264-max",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_"
       "method=tesa\nsubq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy="
       "2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=16\ndirectpred=3\ntrellis=2\nflags2=+wpred+mixed_"
       "refs+dct8x8-fastpskip+mbtree\nwpredp=2"},
      {"libx264-normal",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method="
       "hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp="
       "0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirectpred=3\ntrellis=0\nflags2=+wpred+dct8x8+"
       "fastpskip+mbtree\nwpredp=2"},
      {"libx264-slowfirstpass",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method="
       "hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp="
       "0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=+wpred+dct8x8+"
       "fastpskip+mbtree\nwpredp=2"},
  };
  // Returns a reference to the one static vector, so no copy is made per call.
  return presets;
}

// Scans the table in order and compares names with SameText. It returns a pointer into the static
// table for the first match, or nullptr when no name matches, which includes an empty name, since
// no entry has one.
const TBuiltinPreset* FindBuiltinPreset(const std::string& name) {
  for (const TBuiltinPreset& p : BuiltinPresets())
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

}  // namespace vm
