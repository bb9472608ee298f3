#include "platform/shell.h"

#include <gtest/gtest.h>

namespace {

struct ShellCase {
  const char* target;
  const char* url;
};

TEST(ShellUrl, LinksKeepTheirSchemeAndPathsBecomeFiles) {
  const ShellCase cases[] = {
      {"/work/Vidmoor/Output", "file:///work/Vidmoor/Output"},
      {"/work/Vidmoor/Help.html", "file:///work/Vidmoor/Help.html"},
      {"MAILTO:support@vidmoor.example", "mailto:support@vidmoor.example"},
      {"mailto:support@vidmoor.example", "mailto:support@vidmoor.example"},
      {"HTTP://vidmoor.example/", "http://vidmoor.example/"},
      {"https://vidmoor.example/converter", "https://vidmoor.example/converter"},
      {"/tmp/a b/c#d", "file:///tmp/a b/c%23d"},
      {"/tmp/x:y", "file:///tmp/x:y"},
  };
  for (const ShellCase& c : cases)
    EXPECT_EQ(vm::ShellUrl(c.target).toString().toStdString(), c.url) << c.target;
  EXPECT_TRUE(vm::ShellUrl("   ").isEmpty());
}

TEST(ShellUrl, UnknownSchemesAreNotHandedOver) {
  // Only web, mail and file links are opened as links; anything else is a (missing) file.
  EXPECT_TRUE(vm::ShellUrl("javascript:alert(1)").isLocalFile());
}

TEST(Shell, NullShellUntilOneIsInstalled) {
  vm::SetShell(nullptr);
  EXPECT_FALSE(vm::Shell()->Open("/tmp"));
}

}  // namespace
