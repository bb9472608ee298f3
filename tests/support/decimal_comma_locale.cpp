/*
 * Switches the process's whole C locale to one whose decimal point is a comma, for as long as one
 * object lives. The constructor first tries the installed locale. If that fails, it compiles the
 * locale into the build tree with localedef and points LOCPATH at it. If both fail, it records why
 * in problem_. The destructor puts back the saved locale name.
 */
#include "support/decimal_comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "support/test_paths.h"

namespace vmtest {
namespace {

constexpr const char* kLocale = "de_DE.UTF-8";

bool SetDecimalComma() {
  if (!std::setlocale(LC_ALL, kLocale)) return false;
  const std::lconv* numbers = std::localeconv();
  // A locale that loads but still uses a point counts as a failure, so the constructor goes on to
  // compile one.
  return numbers && std::string(numbers->decimal_point) == ",";
}

}  // namespace

TDecimalCommaLocale::TDecimalCommaLocale() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  // setlocale's returned string may be overwritten by the next setlocale call, so it is copied
  // before the locale changes.
  saved_ = current ? current : "C";
  if (SetDecimalComma()) return;
  // Not installed: compile it from the system's locale sources into the build tree.
  const std::string dir = std::string(VM_TEST_WORK_DIR) + "locale";
  std::filesystem::create_directories(dir);
  std::string out;
  const int rc = Run("localedef -c -i de_DE -f UTF-8 '" + dir + "/" + kLocale + "' 2>&1", &out);
  ::setenv("LOCPATH", dir.c_str(), 1);
  if (SetDecimalComma()) return;
  ::unsetenv("LOCPATH");
  std::setlocale(LC_ALL, saved_.c_str());
  problem_ = std::string("the decimal-comma locale ") + kLocale +
             " is missing and could not be made (run 'make deps'); localedef said (" + std::to_string(rc) +
             "): " + out;
}

TDecimalCommaLocale::~TDecimalCommaLocale() {
  std::setlocale(LC_ALL, saved_.c_str());
}

}  // namespace vmtest
