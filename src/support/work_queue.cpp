#include "support/work_queue.h"

#include <algorithm>
#include <system_error>

namespace support {
namespace {

constexpr size_t kSharedQueueBytes = size_t{32} << 10;

}  // namespace

WorkQueue& WorkQueue::Shared() {
  // Never destroyed: the thread may still wait on it while the process exits.
  static auto* queue = new WorkQueue(kSharedQueueBytes);
  return *queue;
}

WorkQueue::WorkQueue(size_t maxQueuedBytes) : maxQueuedBytes_(maxQueuedBytes) {}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WorkQueue::Submit(const std::shared_ptr<Task>& task, size_t bytes) {
  std::unique_lock lock(mutex_);
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the tasks run where they are submitted or awaited.
    }
  }
  // The queue is full (or there is no thread): this task runs here, and those queued stay for
  // the thread, which so seldom runs out of work and has to be woken.
  if (!thread_.joinable() || (!queue_.empty() && queuedBytes_ + bytes > maxQueuedBytes_)) return RunHere(*task, lock);
  task->state_ = Task::State::Queued;
  task->bytes_ = bytes;
  queue_.push_back(task);
  queuedBytes_ += bytes;
  bool wake = idle_;
  lock.unlock();
  // Woken outside the lock, the thread does not wake only to wait for it.
  if (wake) queued_.notify_one();
}

void WorkQueue::Await(const std::shared_ptr<Task>& task) {
  std::unique_lock lock(mutex_);
  if (task->state_ == Task::State::Queued) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), task));
    queuedBytes_ -= task->bytes_;
  }
  if (task->state_ == Task::State::Queued || task->state_ == Task::State::New) return RunHere(*task, lock);
  ++awaiting_;
  done_.wait(lock, [&] { return task->state_ == Task::State::Done; });
  --awaiting_;
}

bool WorkQueue::HasRun(const std::shared_ptr<Task>& task) {
  // Done is stored last, after the task's results.
  return task->state_.load(std::memory_order_acquire) == Task::State::Done;
}

void WorkQueue::RunHere(Task& task, std::unique_lock<std::mutex>& lock) {
  task.state_ = Task::State::Running;
  lock.unlock();
  task.Run();
  lock.lock();
  task.state_ = Task::State::Done;
  if (awaiting_ > 0) done_.notify_all();
}

void WorkQueue::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    idle_ = true;
    queued_.wait(lock, [&] { return !queue_.empty() || ending_; });
    idle_ = false;
    if (queue_.empty()) return;
    std::shared_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= task->bytes_;
    RunHere(*task, lock);
  }
}

}  // namespace support
