/*
 * Exercises the INI-file key store. It writes under the uninstall key, a backslash child of it,
 * and a sibling whose name only extends it. It then checks that a delete given an upper-cased name
 * with a trailing backslash removes the key and its child but keeps the sibling. Finally it checks
 * the default file path built from XDG_DATA_HOME, or from HOME when that is unset.
 */
#include "platform/key_store.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace {

TEST(IniKeyStore, DeleteKeyRemovesTheKeyAndEverythingUnderIt) {
  vm::TIniKeyStore store(vmtest::ScratchDir("key-store") + "sub/Registry.ini");
  const std::string key = vm::kUninstallKey;
  ASSERT_TRUE(store.WriteString(key, "DisplayName", "Vidmoor"));
  ASSERT_TRUE(store.WriteString(key + "\\Extra", "Value", "1"));
  // key + "2" shares the key's whole name as a prefix, so its survival shows the delete matches
  // whole key names rather than text prefixes.
  ASSERT_TRUE(store.WriteString(key + "2", "DisplayName", "Another program"));
  EXPECT_EQ(store.ReadString(key, "DisplayName", ""), "Vidmoor");
  EXPECT_TRUE(store.KeyExists(key));

  // The registry compares names without case; a trailing separator names the same key.
  std::string upper = key;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(store.DeleteKey(upper + "\\"));

  EXPECT_FALSE(store.KeyExists(key));
  EXPECT_FALSE(store.KeyExists(key + "\\Extra"));
  EXPECT_EQ(store.ReadString(key, "DisplayName", "gone"), "gone");
  EXPECT_EQ(store.ReadString(key + "2", "DisplayName", ""), "Another program");
}

TEST(IniKeyStore, DefaultFileFollowsTheDataFolder) {
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(vm::TIniKeyStore::DefaultFileName(), "/data/home/Vidmoor/Registry.ini");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/u", 1);
  // With XDG_DATA_HOME unset just above, the path falls back to HOME followed by .local/share.
  EXPECT_EQ(vm::TIniKeyStore::DefaultFileName(), "/home/u/.local/share/Vidmoor/Registry.ini");
}

}  // namespace
