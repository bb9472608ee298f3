#pragma once
// The C library's number locale of the whole process.

namespace vm {

// Keeps LC_NUMERIC at "C" while the rest of the locale stays the user's. The codec
// libraries read option values such as "0.71" and "29.97" with strtod, which under a
// decimal-comma locale stops at the point; the windowed program calls this right after
// Qt has taken over the user's locale.
void KeepNumbersInCLocale();

}  // namespace vm
