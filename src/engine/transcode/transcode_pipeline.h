#pragma once
// The stages of a run beside the packet loop: one thread per output encoder and one that
// writes, joined by small bounded queues. The writer takes the packets in the order the
// loop handed out their work, so a file comes out as if every step ran in turn.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/transcode/av_holders.h"
#include "engine/transcode/bounded_queue.h"

namespace vm {

// What one stage of a run did: seconds at work (the rest it waited) and its own CPU seconds.
struct TStageTime {
  std::string name;
  double busySeconds = 0;
  double cpuSeconds = 0;
};

// Where encoding work leaves its packets, for the output stream given.
class TPacketSink {
 public:
  virtual ~TPacketSink() = default;
  virtual void Give(int stream, TPacketPtr packet) = 0;
};

// Pause as the task keeps it: the stages wait on the task's own wake-up.
struct TStageParking {
  std::mutex* lock = nullptr;
  std::condition_variable* changed = nullptr;
  std::function<bool()> paused;
};

class TTranscodePipeline {
 public:
  using TWrite = std::function<void(int stream, AVPacket* packet)>;
  using TEncodeWork = std::function<void(TPacketSink& out)>;

  // One encoding stage per name. Not threaded: each piece of work runs at once in the
  // caller's thread.
  TTranscodePipeline(const std::vector<std::string>& encoders, TWrite write, TStageParking parking,
                     bool threaded);
  // Drops what waits and joins every stage.
  ~TTranscodePipeline();
  TTranscodePipeline(const TTranscodePipeline&) = delete;
  TTranscodePipeline& operator=(const TTranscodePipeline&) = delete;

  bool Threaded() const { return threaded_; }
  // Both raise FFmpegException with the text of the first stage that failed.
  void Encode(int encoder, TEncodeWork work);
  void Write(int stream, TPacketPtr packet);
  // Waits until everything handed out is written and joins the stages; raises as above.
  void Finish();
  // The stages' times; the caller's own stage is named first, with its wait left out.
  std::vector<TStageTime> Times(const std::string& callerName, double callerSeconds,
                                double callerCpuSeconds) const;

 private:
  struct TEncoded {
    int stream = -1;  // -1: the end of one piece of work
    TPacketPtr packet;
  };
  struct TTicket {
    int encoder = -1;  // the next work of that encoder, or else the packet itself
    int stream = -1;
    TPacketPtr packet;
  };
  struct TEncoderStage;
  class TStageSink;

  void EncoderMain(TEncoderStage& stage);
  void WriterMain();
  // Waits while the task is paused; false once the run is being torn down.
  void Park();
  void Fail(const std::string& message);
  void RaiseIfFailed() const;
  void CloseAll(bool discard);
  void JoinAll();

  const bool threaded_;
  TWrite write_;
  TStageParking parking_;
  std::vector<std::unique_ptr<TEncoderStage>> encoders_;
  TBoundedQueue<TTicket> tickets_;
  std::thread writer_;
  std::atomic<double> writerBusy_{0}, writerCpu_{0};
  std::atomic<double> callerWait_{0};  // the caller's seconds waiting for room in a queue
  std::atomic<bool> failed_{false};
  std::atomic<bool> closing_{false};
  mutable std::mutex failureGuard_;  // guards failure_
  std::string failure_;
};

}  // namespace vm
