#include "engine/options/ffmpeg_options.h"

namespace vm {

TOptionState::TOptionState() {
  for (double& s : InputTsScale) s = 1.0;
}

}  // namespace vm
