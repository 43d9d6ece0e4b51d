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
  task->state_ = Task::State::Queued;
  task->bytes_ = bytes;
  queue_.push_back(task);
  queuedBytes_ += bytes;
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the tasks run where they are submitted or awaited.
    }
  }
  queued_.notify_one();
  while (queuedBytes_ > maxQueuedBytes_) {
    std::shared_ptr<Task> oldest = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= oldest->bytes_;
    RunHere(*oldest, lock);
  }
}

void WorkQueue::Await(const std::shared_ptr<Task>& task) {
  std::unique_lock lock(mutex_);
  if (task->state_ == Task::State::Queued) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), task));
    queuedBytes_ -= task->bytes_;
  }
  if (task->state_ == Task::State::Queued || task->state_ == Task::State::New) return RunHere(*task, lock);
  done_.wait(lock, [&] { return task->state_ == Task::State::Done; });
}

bool WorkQueue::HasRun(const std::shared_ptr<Task>& task) {
  std::lock_guard lock(mutex_);
  return task->state_ == Task::State::Done;
}

void WorkQueue::RunHere(Task& task, std::unique_lock<std::mutex>& lock) {
  task.state_ = Task::State::Running;
  lock.unlock();
  task.Run();
  lock.lock();
  task.state_ = Task::State::Done;
  done_.notify_all();
}

void WorkQueue::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, [&] { return !queue_.empty() || ending_; });
    if (queue_.empty()) return;
    std::shared_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= task->bytes_;
    RunHere(*task, lock);
  }
}

}  // namespace support
