/*
 * Covers how a shell target becomes a URL. Plain paths become file URLs with '#' escaped, web and
 * mail schemes are lower-cased and kept, blank text gives an empty URL, and unknown schemes are
 * read as file paths. It also covers the null shell and the telling wrapper, which reports each
 * failure through a callback using the text from ShellFailureText.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/test_paths.h"

namespace {

struct ShellCase {
  const char* target;
  const char* url;
};

TEST(ShellUrl, LinksKeepTheirSchemeAndPathsBecomeFiles) {
  // In the last two cases '#' is escaped to %23 so it is not taken as a fragment, while the space
  // and ':' inside a path are left as they are.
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
  // Text of only spaces gives an empty URL rather than a file URL.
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

namespace {

// Inner shell whose Open always returns the answer it was built with, keeping every target it was
// asked for.
class AnswerShell : public vm::TShell {
 public:
  explicit AnswerShell(bool answer) : answer_(answer) {}
  bool Open(const std::string& target) override {
    asked.push_back(target);
    return answer_;
  }
  std::vector<std::string> asked;

 private:
  bool answer_;
};

// No opener on the desktop, or a file that is not there: the user hears of it.
TEST(TellingShell, SaysWhatCouldNotBeOpened) {
  const std::string dir = vmtest::ScratchDir("telling-shell");
  struct Case {
    std::string target;
    bool desktopOpens;
    bool opened;
    std::string message;
  };
  // The cases are: an existing folder that the desktop opens gives no message, and a desktop
  // refusal gives the failure text with false. The last case is a file that is not on disk. Open
  // returns false there even though the inner shell would succeed, and the text is built with
  // true.
  const Case cases[] = {
      {dir, true, true, ""},
      {dir, false, false, vm::ShellFailureText(dir, false)},
      {"https://vidmoor.example/", false, false, vm::ShellFailureText("https://vidmoor.example/", false)},
      {dir + "Help.html", true, false, vm::ShellFailureText(dir + "Help.html", true)},
  };
  for (const Case& c : cases) {
    auto inner = std::make_shared<AnswerShell>(c.desktopOpens);
    std::string told;
    vm::TTellingShell shell(inner, [&](const std::string& text) { told = text; });
    EXPECT_EQ(shell.Open(c.target), c.opened) << c.target;
    EXPECT_EQ(told, c.message) << c.target;
  }
  // The failure text names the target that could not be opened.
  EXPECT_NE(vm::ShellFailureText(dir, false).find(dir), std::string::npos);
}

}  // namespace
