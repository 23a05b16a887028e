// The packets the machine owes one process, in order. They go straight into its socket while there
// is room; what does not fit waits here until the socket can take more, so that no answer is ever
// dropped and the machine never waits on a process that does not read.
#pragma once

#include <stddef.h>

#include <deque>

#include "host/link/wire.h"

namespace machine {

class outbox {
 public:
  outbox() = default;
  outbox(const outbox&) = delete;
  outbox& operator=(const outbox&) = delete;
  ~outbox() { clear(); }

  // Queues the packet behind those still waiting, with its own copy of fd (when not -1), and sends
  // what the socket takes. An answer is one to the process's own request. With may_wait false, a
  // packet that cannot go at once is not queued, and push returns false.
  bool push(int socket, const mlink::header& head, int fd, bool answer, bool may_wait = true);
  // Sends what waits, as far as the socket takes it. False when the socket is broken.
  bool flush(int socket);
  void clear();

  bool empty() const { return waiting_.empty(); }
  size_t size() const { return waiting_.size(); }
  // Waiting packets that hold a descriptor of the machine's.
  size_t descriptors() const { return descriptors_; }
  // Waiting answers, and of them those that hold a descriptor of the machine's.
  size_t answers() const { return answers_; }
  size_t answer_descriptors() const { return answer_descriptors_; }

 private:
  struct packet {
    mlink::header head;
    int fd;
    bool answer;
  };
  void count(const packet& which, int change);

  std::deque<packet> waiting_;
  size_t descriptors_ = 0;
  size_t answers_ = 0;
  size_t answer_descriptors_ = 0;
  bool broken_ = false;
};

}  // namespace machine
