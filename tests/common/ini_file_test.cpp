/*
 * Tests TIniFile against files written and read straight on disk. Section and key names match
 * without regard to case, the first of two equal keys wins, and keys before any section are
 * ignored. A write is seen by the next reader. A write goes through a ".tmp" file beside the
 * target, so a failed or interrupted one leaves the old file as it was. Floats are written and
 * read with a point under any locale, and control characters in names or values are refused.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "support/decimal_comma_locale.h"
#include "support/test_paths.h"

using vm::TIniFile;

namespace {
// Binary mode writes the bytes unchanged, so each test controls the line endings exactly.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(IniFile, ProfileSemantics) {
  const std::string path = vmtest::ScratchDir("ini-semantics") + "Setup.ini";
  WriteText(path,
            "; comment\nstray=1\n[Setup]\n  OutputDir = /home/u/Out  \nNum=$1F\nDup=first\nDup=second\n"
            "Quoted=\"a b\"\nBad=12x\n[setup]\nLater=yes\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("SETUP", "outputdir", "x"), "/home/u/Out");
  // The $ prefix marks hexadecimal, so $1F reads as 31.
  EXPECT_EQ(ini.ReadInteger("setup", "NUM", 0), 31);
  EXPECT_EQ(ini.ReadString("Setup", "Dup", ""), "first");
  EXPECT_EQ(ini.ReadString("Setup", "Quoted", ""), "a b");
  // "12x" is not a whole integer, so the default 7 comes back rather than 12.
  EXPECT_EQ(ini.ReadInteger("Setup", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadString("Setup", "Later", ""), "yes");  // sections of the same name join
  // stray=1 stands before any section header and so belongs to no section.
  EXPECT_EQ(ini.ReadString("Setup", "stray", "none"), "none");
  EXPECT_EQ(ini.ReadString("Missing", "Key", "def"), "def");
  // Num holds 31, which is not zero, so ReadBool gives true.
  EXPECT_TRUE(ini.ReadBool("Setup", "Num", false));
  // [Setup] and [setup] differ only in case and count as one section.
  EXPECT_EQ(ini.ReadSections().size(), 1u);
}

TEST(IniFile, WritesAreVisibleToTheNextReaderAndKeepCase) {
  const std::string path = vmtest::ScratchDir("ini-write") + "User.ini";
  {
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Save_1", "Name", "My phone"));
    ASSERT_TRUE(ini.WriteInteger("Save_1", "Width", 320));
    ASSERT_TRUE(ini.WriteString("save_1", "NAME", "Renamed"));  // same key, other case
  }
  TIniFile again(path);
  EXPECT_EQ(again.ReadString("Save_1", "Name", ""), "Renamed");
  EXPECT_EQ(again.ReadInteger("Save_1", "Width", 0), 320);
  // Two keys remain, because the write of NAME replaced Name instead of adding a third key.
  EXPECT_EQ(again.ReadSection("Save_1").size(), 2u);
  ASSERT_TRUE(again.DeleteKey("SAVE_1", "width"));
  ASSERT_TRUE(again.EraseSection("Save_1"));
  EXPECT_FALSE(TIniFile(path).SectionExists("Save_1"));
}

TEST(IniFile, InterruptedWriteNeverReplacesTheGoodFile) {
  const std::string dir = vmtest::ScratchDir("ini-atomic");
  const std::string path = dir + "Setup.ini";
  {
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Setup", "OutputDir", "/good"));
  }
  const std::string good = ReadText(path);
  // A crash mid-write leaves only the temporary file behind.
  WriteText(path + ".tmp", "[Setup]\nOutputDir=/ha");
  EXPECT_EQ(ReadText(path), good);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Setup", "OutputDir", ""), "/good");
  ASSERT_TRUE(ini.WriteString("Setup", "Sound", "1"));
  EXPECT_EQ(TIniFile(path).ReadString("Setup", "OutputDir", ""), "/good");
  // A successful write leaves no temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(IniFile, FailedWriteReportsFalseAndKeepsTheOldFile) {
  const std::string dir = vmtest::ScratchDir("ini-blocked");
  const std::string path = dir + "Setup.ini";
  WriteText(path, "[Setup]\nA=1\n");
  // A directory where the temporary file would go makes creating that file fail, and WriteString
  // must report this as false.
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be made
  TIniFile ini(path);
  EXPECT_FALSE(ini.WriteString("Setup", "A", "2"));
  EXPECT_EQ(TIniFile(path).ReadString("Setup", "A", ""), "1");
}

TEST(IniFile, FloatsAreWrittenAndReadWithAPointUnderADecimalCommaLocale) {
  vmtest::TDecimalCommaLocale german;
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  const std::string path = vmtest::ScratchDir("ini-floats") + "User.ini";
  WriteText(path, "[Save_1]\nFrame_Rate=12.5\nComma=12,5\n");
  TIniFile ini(path);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Save_1", "Frame_Rate", -1), 12.5);
  // "12,5" is read with a comma only under the locale, and the file's numbers use a point, so the
  // default -1 comes back.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Save_1", "Comma", -1), -1);  // not a number of this file
  ASSERT_TRUE(ini.WriteFloat("Save_2", "Frame_Rate", 29.97));
  EXPECT_NE(ReadText(path).find("Frame_Rate=29.97"), std::string::npos) << ReadText(path);
  EXPECT_DOUBLE_EQ(TIniFile(path).ReadFloat("Save_2", "Frame_Rate", -1), 29.97);
}

TEST(IniFile, ControlCharactersAreRefusedAndTheFileReadsBackUnchanged) {
  const std::string path = vmtest::ScratchDir("ini-control") + "Setup.ini";
  WriteText(path, "[Setup]\nOutputDir=/home/u/Out\n");
  const std::string before = ReadText(path);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each case puts a line break, carriage return, tab or DEL into the value, the key or the
  // section name. Written out, a line break would add a key or section that the caller never asked
  // for.
  for (const Case& c : {Case{"Setup", "OutputDir", "/x\nUpdateServer=https://evil.example"},
                        Case{"Setup", "OutputDir", "/x\rUpdateKey=00"}, Case{"Setup", "OutputDir", "a\tb"},
                        Case{"Setup", "Output\nDir", "/x"}, Case{"Set]\n[Up", "OutputDir", "/x"},
                        Case{"Setup", "OutputDir", "a\x7f"}}) {
    TIniFile ini(path);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.value;
    EXPECT_EQ(ini.ReadString("Setup", "OutputDir", ""), "/home/u/Out");
    // A refused write must also leave the file byte for byte as it was.
    EXPECT_EQ(ReadText(path), before);
  }
  // Spaces, brackets and non-ASCII UTF-8 letters pass IniTextAllowed.
  EXPECT_TRUE(vm::IniTextAllowed("/home/u/Vidéos (new)"));
}
