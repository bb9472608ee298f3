/*
 * Resets each option record to its declared defaults by assigning a freshly built one.
 */
#include "engine/transcode/transcode_records.h"

namespace vm {

void InitInputOptions(TInputOptions& options) {
  options = TInputOptions{};
}

void InitOutputOptions(TOutputOptions& options) {
  options = TOutputOptions{};
}

}  // namespace vm
