#pragma once
// Runs a test under a decimal-comma locale, as for a German user: the windowed program's
// QApplication sets the user's whole locale for the process.
#include <gtest/gtest.h>

#include <string>

namespace vmtest {

class TDecimalCommaLocale {
 public:
  // Sets the whole C locale to de_DE.UTF-8 (`make deps` generates it; a system without it
  // gets one compiled into the build tree from the locale sources).
  TDecimalCommaLocale();
  ~TDecimalCommaLocale();  // back to the locale before
  TDecimalCommaLocale(const TDecimalCommaLocale&) = delete;
  TDecimalCommaLocale& operator=(const TDecimalCommaLocale&) = delete;

  bool Active() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }  // why it could not be made

 private:
  std::string saved_;
  std::string problem_;
};

}  // namespace vmtest

#define VM_SKIP_WITHOUT_DECIMAL_COMMA(locale) \
  if (!(locale).Active()) GTEST_SKIP() << (locale).Problem()
