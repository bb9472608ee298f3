// The stages of a run and their owner.
#include "engine/transcode/transcode_pipeline.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "engine/ff_base_component.h"

namespace vm {
namespace {

// A work's worth of frames ahead of each encoder, and of pieces of work ahead of the writer:
// enough to keep both busy, little enough to hold memory down.
constexpr std::size_t kFramesAhead = 4;
// Also the capacity of the writer's ticket queue, so the caller or a work stage blocks in Encode
// or Write once 16 tickets are waiting.
constexpr std::size_t kWorkAhead = 16;
// Packets read ahead of the loop: small, and they keep the reading off the loop's time.
constexpr std::size_t kPacketsAhead = 16;

// Set on each stage's thread: whose stage it is, and where its waits for room are counted.
thread_local std::thread::id stageOwner;
// Null on reader, encoder and writer threads and on the caller's thread; Encode, Write and Hand
// then count their wait in callerWait_ instead.
thread_local std::atomic<double>* stageWait = nullptr;

// Only differences of this value are used, to time waits and steps.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds the calling thread has used so far; each stage reads it as it exits, so it is that
// thread's total.
double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A compare-and-swap loop: on failure compare_exchange_weak reloads the current sum into old, so
// the addition is retried on fresh data and concurrent adds are not lost.
void Add(std::atomic<double>& sum, double value) {
  double old = sum.load();
  while (!sum.compare_exchange_weak(old, old + value)) {
  }
}

}  // namespace

// Returns a default-constructed id on any thread not started by a pipeline.
std::thread::id StageOwnerThread() {
  return stageOwner;
}

struct TTranscodePipeline::TReaderStage {
  struct TRead {
    int error = 0;
    TPacketPtr packet;
  };
  TReaderStage(std::string n, std::function<int(AVPacket*)> r) : name(std::move(n)), read(std::move(r)) {}
  std::string name;
  std::function<int(AVPacket*)> read;
  // Each entry carries the read's error code; when it is negative the packet is null.
  TBoundedQueue<TRead> packets{kPacketsAhead};
  // Set by CloseReaders; the reader checks it only while its source returns EAGAIN.
  std::atomic<bool> stop{false};
  std::thread thread;
  std::atomic<double> busy{0}, cpu{0};
};

struct TTranscodePipeline::TWorkStage {
  TWorkStage(std::string n, std::size_t ahead) : name(std::move(n)), work(ahead) {}
  std::string name;
  TBoundedQueue<TWork> work;
  std::thread thread;
  // wait is the time this stage spent blocked handing work onward; Times subtracts it from busy,
  // since RunStep's timing includes it.
  std::atomic<double> busy{0}, cpu{0}, wait{0};
};

struct TTranscodePipeline::TEncoderStage {
  std::string name;
  TBoundedQueue<TEncodeWork> work{kFramesAhead};
  // Bounded by the writer's queue: it holds the packets of at most that many pieces of work.
  TBoundedQueue<TEncoded> packets{SIZE_MAX};
  std::thread thread;
  std::atomic<double> busy{0}, cpu{0};
};

class TTranscodePipeline::TStageSink : public TPacketSink {
 public:
  explicit TStageSink(TBoundedQueue<TEncoded>* packets, const TWrite* write)
      : packets_(packets), write_(write) {}
  // With no queue (not threaded) the packet is written at once; otherwise it waits in the
  // encoder's queue until the writer reaches that work's ticket.
  void Give(int stream, TPacketPtr packet) override {
    if (!packets_) {
      (*write_)(stream, packet.get());
      return;
    }
    packets_->Push(TEncoded{stream, std::move(packet)});
  }

 private:
  TBoundedQueue<TEncoded>* packets_;
  const TWrite* write_;
};

TTranscodePipeline::TTranscodePipeline(const std::vector<std::string>& encoders, TWrite write,
                                       TStageParking parking, bool threaded, std::vector<TReaderSpec> readers,
                                       const std::vector<TWorkStageSpec>& workStages)
    : threaded_(threaded),
      write_(std::move(write)),
      parking_(std::move(parking)),
      owner_(std::this_thread::get_id()),
      tickets_(kWorkAhead) {
  for (const std::string& name : encoders) {
    // Encoder stages exist even when not threaded, so Times still lists them (with zero times).
    encoders_.push_back(std::make_unique<TEncoderStage>());
    encoders_.back()->name = name;
  }
  if (!threaded_) return;
  for (auto& spec : readers)
    readers_.push_back(std::make_unique<TReaderStage>(std::move(spec.name), std::move(spec.read)));
  for (const auto& spec : workStages)
    workStages_.push_back(std::make_unique<TWorkStage>(spec.name, std::max<std::size_t>(spec.ahead, 1)));
  // The thread-locals are set inside the new thread before the stage runs, so StageOwnerThread and
  // the wait accounting hold from the stage's first step.
  auto start = [this](std::atomic<double>* wait, std::function<void()> main) {
    return std::thread([this, wait, main = std::move(main)] {
      stageOwner = owner_;
      stageWait = wait;
      main();
    });
  };
  for (auto& stage : readers_) stage->thread = start(nullptr, [this, s = stage.get()] { ReaderMain(*s); });
  for (auto& stage : workStages_)
    stage->thread = start(&stage->wait, [this, s = stage.get()] { WorkMain(*s); });
  for (auto& stage : encoders_) stage->thread = start(nullptr, [this, s = stage.get()] { EncoderMain(*s); });
  writer_ = start(nullptr, [this] { WriterMain(); });
}

TTranscodePipeline::~TTranscodePipeline() {
  Abandon();
}

// The destructor calls this again; the joinable checks in JoinAll make the second join a no-op.
void TTranscodePipeline::Abandon() {
  CloseAll(true);
  JoinAll();
}

// The work goes to the encoder's queue before its ticket goes to the writer, and tickets keep the
// order of Encode and Write calls, so packets reach write_ in call order. If the work push fails,
// && skips the ticket.
void TTranscodePipeline::Encode(int encoder, TEncodeWork work) {
  if (!threaded_) {
    TStageSink sink(nullptr, &write_);
    work(sink);
    return;
  }
  RaiseIfFailed();
  const double start = Now();
  const bool queued =
      encoders_.at(encoder)->work.Push(std::move(work)) && tickets_.Push(TTicket{encoder, -1, {}});
  Add(stageWait ? *stageWait : callerWait_, Now() - start);
  // A push fails only on a closed queue: raises if a stage failed, else returns quietly during
  // teardown.
  if (!queued) RaiseIfFailed();
}

void TTranscodePipeline::Write(int stream, TPacketPtr packet) {
  if (!threaded_) {
    write_(stream, packet.get());
    return;
  }
  RaiseIfFailed();
  const double start = Now();
  // A ticket with encoder -1 carries the packet itself.
  const bool queued = tickets_.Push(TTicket{-1, stream, std::move(packet)});
  Add(stageWait ? *stageWait : callerWait_, Now() - start);
  if (!queued) RaiseIfFailed();
}

void TTranscodePipeline::Hand(int stage, TWork work) {
  if (!threaded_) {
    work();
    return;
  }
  RaiseIfFailed();
  const double start = Now();
  const bool queued = workStages_.at(stage)->work.Push(std::move(work));
  Add(stageWait ? *stageWait : callerWait_, Now() - start);
  if (!queued) RaiseIfFailed();
}

// Called from the caller's loop, so its wait always counts as the caller's; blocks until the
// reader has read ahead or ended.
int TTranscodePipeline::Read(int reader, AVPacket* into) {
  TReaderStage::TRead got;
  const double start = Now();
  const bool more = readers_.at(reader)->packets.Pop(got);
  Add(callerWait_, Now() - start);
  // A closed and drained queue means the reader is gone: raise a stage failure if any, else report
  // the end of file.
  if (!more) {
    RaiseIfFailed();
    return AVERROR_EOF;
  }
  // On an error entry the packet is null and into is left as it was.
  if (got.packet) lav::av_packet_move_ref(into, got.packet.get());
  return got.error;
}

// Order matters: readers first, then each work stage is closed without discarding and joined
// before the next, so work an earlier stage still hands on reaches a queue that is open; only then
// are the encoders and the writer drained.
void TTranscodePipeline::Finish() {
  if (threaded_) {
    const double start = Now();
    // The loop reads no more; each work stage ends before the one it hands work to.
    CloseReaders();
    for (auto& stage : readers_)
      if (stage->thread.joinable()) stage->thread.join();
    for (auto& stage : workStages_) {
      stage->work.Close(false);
      if (stage->thread.joinable()) stage->thread.join();
    }
    CloseAll(false);
    JoinAll();
    Add(callerWait_, Now() - start);
  }
  RaiseIfFailed();
}

// Example: a work stage busy 5 s that waited 2 s to hand work on is reported as 3 s.
std::vector<TStageTime> TTranscodePipeline::Times(const std::string& callerName, double callerSeconds,
                                                  double callerCpuSeconds) const {
  std::vector<TStageTime> times;
  times.push_back({callerName, callerSeconds - callerWait_, callerCpuSeconds});
  for (const auto& stage : readers_) times.push_back({stage->name, stage->busy, stage->cpu});
  for (const auto& stage : workStages_) times.push_back({stage->name, stage->busy - stage->wait, stage->cpu});
  for (const auto& stage : encoders_) times.push_back({stage->name, stage->busy, stage->cpu});
  if (threaded_) times.push_back({"write", writerBusy_, writerCpu_});
  return times;
}

// Every piece of work, even one that threw (RunStep catches), is followed by an end marker, so the
// writer's drain for that ticket ends.
void TTranscodePipeline::EncoderMain(TEncoderStage& stage) {
  TStageSink sink(&stage.packets, &write_);
  TEncodeWork work;
  for (;;) {
    Park();
    if (!stage.work.Pop(work)) break;
    RunStep(stage.busy, [&] { work(sink); });
    // Releases what the work captured before waiting for the next one.
    work = nullptr;
    stage.packets.Push(TEncoded{});
  }
  stage.cpu = ThreadCpu();
}

// A fresh packet per read, since the filled one is moved into the queue.
void TTranscodePipeline::ReaderMain(TReaderStage& stage) {
  for (;;) {
    TPacketPtr packet = NewPacket();
    if (!packet) {
      Fail("Out of memory");
      break;
    }
    const double start = Now();
    const int err = stage.read(packet.get());
    Add(stage.busy, Now() - start);
    if (err == AVERROR(EAGAIN)) {
      // A live source with nothing yet.
      if (stage.stop || closing_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (err < 0) packet.reset();
    // A negative code, end of file included, is pushed as the last entry and ends the thread; a
    // push into a closed queue ends it too.
    if (!stage.packets.Push(TReaderStage::TRead{err, std::move(packet)}) || err < 0) break;
  }
  stage.cpu = ThreadCpu();
}

void TTranscodePipeline::WorkMain(TWorkStage& stage) {
  TWork work;
  for (;;) {
    Park();
    if (!stage.work.Pop(work)) break;
    RunStep(stage.busy, work);
    work = nullptr;
  }
  stage.cpu = ThreadCpu();
}

// Writing happens on this thread only, in ticket order: a packet ticket is written directly, an
// encoder ticket drains that encoder's packets up to its end marker.
void TTranscodePipeline::WriterMain() {
  TTicket ticket;
  TEncoded encoded;
  auto write = [this](int stream, AVPacket* packet) {
    RunStep(writerBusy_, [&] { write_(stream, packet); });
  };
  for (;;) {
    Park();
    if (!tickets_.Pop(ticket)) break;
    if (ticket.encoder < 0) {
      write(ticket.stream, ticket.packet.get());
      ticket.packet.reset();
      continue;
    }
    TBoundedQueue<TEncoded>& packets = encoders_[ticket.encoder]->packets;
    bool more = true;
    while ((more = packets.Pop(encoded)) && encoded.stream >= 0) {
      write(encoded.stream, encoded.packet.get());
      encoded.packet.reset();
    }
    // A closed, empty packet queue means the run was torn down (CloseAll(true)), so the writer
    // stops.
    if (!more) break;
  }
  writerCpu_ = ThreadCpu();
}

// The step's time counts even when it fails; any exception becomes the run's failure instead of
// escaping the thread.
void TTranscodePipeline::RunStep(std::atomic<double>& busy, const std::function<void()>& step) {
  const double start = Now();
  try {
    step();
  } catch (const std::exception& e) {
    Fail(e.what());
  } catch (...) {
    Fail("Unknown error");
  }
  Add(busy, Now() - start);
}

void TTranscodePipeline::CloseReaders() {
  for (auto& stage : readers_) {
    stage->stop = true;
    stage->packets.Close(true);
  }
}

// Without a lock or a paused predicate there is no pausing; otherwise waits on the task's
// condition until resumed, failed or closing.
void TTranscodePipeline::Park() {
  if (!parking_.lock || !parking_.paused) return;
  std::unique_lock lock(*parking_.lock);
  parking_.changed->wait(lock, [this] { return closing_ || failed_ || !parking_.paused(); });
}

// Only the first message is kept; queues are closed outside failureGuard_.
void TTranscodePipeline::Fail(const std::string& message) {
  {
    std::lock_guard lock(failureGuard_);
    if (failed_) return;
    failure_ = message;
    failed_ = true;
  }
  CloseAll(true);
}

// The atomic check spares the lock on the common path; the lock guards reading failure_.
void TTranscodePipeline::RaiseIfFailed() const {
  if (!failed_) return;
  std::lock_guard lock(failureGuard_);
  throw FFmpegException(failure_);
}

void TTranscodePipeline::CloseAll(bool discard) {
  if (discard) {
    // Wakes parked stages too: a run that is torn down does not wait for a resume.
    if (parking_.lock) {
      std::lock_guard lock(*parking_.lock);
      // Set under the parking mutex so a stage between testing the predicate and sleeping cannot
      // miss it and park forever.
      closing_ = true;
    }
    closing_ = true;
    if (parking_.changed) parking_.changed->notify_all();
  }
  if (discard) {
    CloseReaders();
    for (auto& stage : workStages_) stage->work.Close(true);
  }
  // On a normal finish encoder work and tickets are closed without discarding, so queued work
  // still runs and is written.
  for (auto& stage : encoders_) stage->work.Close(discard);
  tickets_.Close(discard);
  // Encoder packet queues close only on discard: on a normal finish the writer still needs to
  // drain them.
  if (discard)
    for (auto& stage : encoders_) stage->packets.Close(true);
}

void TTranscodePipeline::JoinAll() {
  for (auto& stage : readers_)
    if (stage->thread.joinable()) stage->thread.join();
  for (auto& stage : workStages_)
    if (stage->thread.joinable()) stage->thread.join();
  for (auto& stage : encoders_)
    if (stage->thread.joinable()) stage->thread.join();
  if (writer_.joinable()) writer_.join();
}

}  // namespace vm
