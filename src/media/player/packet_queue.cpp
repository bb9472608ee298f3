/*
 * Implements the packet queue. Put and PutFlush append an entry under queueLock_ and wake one
 * waiting reader. Get takes the oldest entry, moving its data out or reporting the flush marker.
 * Abort wakes all waiters and makes every later Get return gotAborted. Size is the data bytes plus
 * kNodeOverhead per entry, kept in step by every method that adds or removes entries.
 */
#include "media/player/packet_queue.h"

#include "engine/av_entry_points.h"

namespace vm {

// Packets still queued are freed here; the caller owns whatever Get has already handed out.
TPacketQueue::~TPacketQueue() {
  Flush();
}

int TPacketQueue::Put(const AVPacket& packet) {
  AVPacket* copy = lav::av_packet_alloc();
  if (!copy) return -1;
  // A packet with neither data nor side data keeps only its stream index, so it reaches the
  // decoder as an empty end-of-input packet.
  if (packet.data || packet.side_data_elems > 0) {
    if (lav::av_packet_ref(copy, &packet) < 0) {
      lav::av_packet_free(&copy);
      return -1;
    }
  } else {
    copy->stream_index = packet.stream_index;
  }
  std::lock_guard<std::mutex> lock(queueLock_);
  nodes_.push_back({copy});
  // For example, a 1000-byte packet adds 1072 to the size.
  size_ += copy->size + kNodeOverhead;
  filled_.notify_one();
  return 0;
}

int TPacketQueue::PutFlush() {
  std::lock_guard<std::mutex> lock(queueLock_);
  nodes_.push_back({nullptr});
  size_ += kNodeOverhead;
  filled_.notify_one();
  return 0;
}

TPacketQueue::TGetResult TPacketQueue::Get(AVPacket& packet, bool block) {
  std::unique_lock<std::mutex> lock(queueLock_);
  for (;;) {
    // Checked before the entries: once the queue is aborted, any packets still queued are left for
    // Flush.
    if (aborted_) return gotAborted;
    if (!nodes_.empty()) {
      Node node = nodes_.front();
      nodes_.pop_front();
      if (!node.packet) {
        size_ -= kNodeOverhead;
        return gotFlush;
      }
      size_ -= node.packet->size + kNodeOverhead;
      lav::av_packet_move_ref(&packet, node.packet);
      lav::av_packet_free(&node.packet);
      return gotPacket;
    }
    if (!block) return gotNothing;
    // Woken by Put, PutFlush or Abort; the loop checks again after each wake.
    filled_.wait(lock);
  }
}

void TPacketQueue::Abort() {
  std::lock_guard<std::mutex> lock(queueLock_);
  aborted_ = true;
  filled_.notify_all();
}

bool TPacketQueue::Aborted() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return aborted_;
}

// The aborted flag is kept, so a flushed queue that was aborted stays aborted.
void TPacketQueue::Flush() {
  std::lock_guard<std::mutex> lock(queueLock_);
  for (Node& node : nodes_)
    if (node.packet) lav::av_packet_free(&node.packet);
  nodes_.clear();
  size_ = 0;
}

int TPacketQueue::Count() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return static_cast<int>(nodes_.size());
}

std::int64_t TPacketQueue::Size() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return size_;
}

}  // namespace vm
