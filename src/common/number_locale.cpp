/*
 * Switches only the numeric category; the other categories keep the user's settings.
 */
#include "common/number_locale.h"

#include <clocale>

namespace vm {

void KeepNumbersInCLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace vm
