#pragma once
// The stages of a run: a reader per input file ahead of the packet loop; behind it the
// decoding of each input stream and the work on its pictures, one thread per output encoder
// and one that writes, joined by small bounded queues. Each encoder takes its work in the
// order it was handed out and the writer takes the packets in the order of their tickets,
// so every stream's packets come out as if every step ran in turn.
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

// A stage that reads one input file ahead of the loop: what it calls for each packet (an
// error code as av_read_frame gives).
struct TReaderSpec {
  std::string name;
  std::function<int(AVPacket* into)> read;
};

// A stage that runs the loop's own work in order (decoding a stream, working on its
// pictures), with at most `ahead` pieces waiting.
struct TWorkStageSpec {
  std::string name;
  std::size_t ahead = 1;
};

// The thread that started the stage the calling thread runs; none outside the stages.
std::thread::id StageOwnerThread();

class TTranscodePipeline {
 public:
  using TWrite = std::function<void(int stream, AVPacket* packet)>;
  using TEncodeWork = std::function<void(TPacketSink& out)>;
  using TWork = std::function<void()>;

  // One encoding stage per name. Work stages end in the order given, so a stage hands work
  // only to those after it. Not threaded: there are no readers or work stages, and each
  // piece of work runs at once in the caller's thread.
  TTranscodePipeline(const std::vector<std::string>& encoders, TWrite write, TStageParking parking,
                     bool threaded, std::vector<TReaderSpec> readers = {},
                     const std::vector<TWorkStageSpec>& workStages = {});
  // Drops what waits and joins every stage.
  ~TTranscodePipeline();
  TTranscodePipeline(const TTranscodePipeline&) = delete;
  TTranscodePipeline& operator=(const TTranscodePipeline&) = delete;

  bool Threaded() const { return threaded_; }
  // Both raise FFmpegException with the text of the first stage that failed.
  void Encode(int encoder, TEncodeWork work);
  void Write(int stream, TPacketPtr packet);
  // Work for a work stage, from the loop or an earlier stage; raises as above.
  void Hand(int stage, TWork work);
  // The next packet of the reader's file, moved into `into`: 0, or the reader's error code.
  int Read(int reader, AVPacket* into);
  int ReaderCount() const { return static_cast<int>(readers_.size()); }
  // Waits until everything handed out is written and joins the stages; raises as above.
  void Finish();
  // Drops what waits and joins every stage; the pipeline stays for the stages to see.
  void Abandon();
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
  struct TReaderStage;
  struct TWorkStage;
  class TStageSink;

  void EncoderMain(TEncoderStage& stage);
  void ReaderMain(TReaderStage& stage);
  void WorkMain(TWorkStage& stage);
  void WriterMain();
  // One piece of a stage's work, timed into busy; a failure becomes the run's failure.
  void RunStep(std::atomic<double>& busy, const std::function<void()>& step);
  void CloseReaders();  // the readers stop and drop what they read ahead
  // Waits while the task is paused; false once the run is being torn down.
  void Park();
  void Fail(const std::string& message);
  void RaiseIfFailed() const;
  void CloseAll(bool discard);
  void JoinAll();

  const bool threaded_;
  TWrite write_;
  TStageParking parking_;
  const std::thread::id owner_;  // the thread that made the stages
  std::vector<std::unique_ptr<TReaderStage>> readers_;
  std::vector<std::unique_ptr<TWorkStage>> workStages_;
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
