#pragma once
#include <stdexcept>
#include <string>

namespace vm {

// The common base of the codec components (transcoder, probe, player, logger).
class TFFBaseComponent {
 public:
  virtual ~TFFBaseComponent() = default;
};

// The engine's error; its message is the text the user sees. Raised inside the engine
// and caught at every component call, never crossing a thread or a library callback.
class FFmpegException : public std::runtime_error {
 public:
  explicit FFmpegException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vm
