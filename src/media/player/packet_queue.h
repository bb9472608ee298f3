#pragma once
// A bounded-by-its-reader queue of packets between the reading thread and one decoder.
// Packets own their data; a flush entry tells the decoder to drop its state (after a seek).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/av_headers.h"

namespace vm {

class TPacketQueue {
 public:
  // What each queued packet adds to Size() beyond its data, as the limits count it.
  static constexpr int kNodeOverhead = 72;

  enum TGetResult { gotAborted = -1, gotNothing = 0, gotPacket = 1, gotFlush = 2 };

  TPacketQueue() = default;
  ~TPacketQueue();
  TPacketQueue(const TPacketQueue&) = delete;
  TPacketQueue& operator=(const TPacketQueue&) = delete;

  // Takes a reference to the packet's data (copied when it is not reference counted);
  // an empty packet (no data) marks the end of the input. -1 when out of memory.
  int Put(const AVPacket& packet);
  int PutFlush();
  // Moves the oldest packet into packet (freed by the caller with av_packet_unref).
  TGetResult Get(AVPacket& packet, bool block);
  void Abort();
  bool Aborted() const;
  void Flush();

  int Count() const;
  std::int64_t Size() const;

 private:
  struct Node {
    AVPacket* packet = nullptr;  // nullptr for the flush entry
  };
  mutable std::mutex queueLock_;  // guards everything below
  std::condition_variable filled_;
  std::deque<Node> nodes_;
  std::int64_t size_ = 0;
  bool aborted_ = false;
};

}  // namespace vm
