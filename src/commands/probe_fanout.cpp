#include "commands/probe_fanout.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "commands/run_deadline.h"
#include "icinga2/report_check.h"
#include "support/error.h"

namespace commands {
namespace {

// A first-in-first-out queue that senders wait on while it is full; once closed and
// drained it tells the receiver that nothing more will come.
template <typename T>
class Channel {
 public:
  explicit Channel(size_t capacity) : capacity_(capacity) {}

  void Send(T item) {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return items_.size() < capacity_; });
    items_.push_back(std::move(item));
    notEmpty_.notify_one();
  }

  std::optional<T> Receive() {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    notFull_.notify_one();
    return item;
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    notEmpty_.notify_all();
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable notFull_, notEmpty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace

struct ProbeFanOut::Queues {
  // The guard keeps at most kMaxParallel probes waiting or running, so this never fills up.
  Channel<Probe> probes{kMaxParallel};
  Channel<std::unique_ptr<icinga2::SubjectReport>> lines{kMaxParallel};
};

ProbeFanOut::ProbeFanOut(icinga2::CheckReport& report, bool includeOk) : queues_(std::make_unique<Queues>()) {
  collector_ = std::thread([this, &report, includeOk] { Collect(report, includeOk); });
}

ProbeFanOut::~ProbeFanOut() { Finish(); }

void ProbeFanOut::Start(Probe probe) {
  guard_.acquire();
  ProbeStarted();
  queues_->probes.Send(std::move(probe));
  // Workers are kept and reused: one more only while every existing one may be busy.
  if (++started_ > workers_.size() && workers_.size() < kMaxParallel) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error& e) {
      if (workers_.empty()) throw support::Error(std::string("cannot start an ingress probe: ") + e.what());
    }
  }
}

void ProbeFanOut::Finish() {
  if (finished_) return;
  finished_ = true;
  WaitingFor("");  // only the probes now
  queues_->probes.Close();
  for (auto& worker : workers_) worker.join();
  queues_->lines.Close();
  collector_.join();
}

void ProbeFanOut::Work() {
  while (auto probe = queues_->probes.Receive()) {
    auto line = (*probe)();
    ProbeEnded();
    if (line) queues_->lines.Send(std::move(line));
    guard_.release();  // only after the line is handed over
  }
}

void ProbeFanOut::Collect(icinga2::CheckReport& report, bool includeOk) {
  while (auto line = queues_->lines.Receive()) report.AddJudged(std::move(**line), includeOk);
}

}  // namespace commands
