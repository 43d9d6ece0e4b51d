#pragma once
// Work handed to one background thread, so that a run uses a second core. The queue is
// bounded, and nobody waits for the thread to find time: a producer that finds the queue full
// runs its task itself, and whoever needs a task done runs it itself when the thread has not
// begun it. So no call here can block for longer than one task runs.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace support {

class WorkQueue {
 public:
  class Task {
   public:
    virtual ~Task() = default;
    virtual void Run() noexcept = 0;

   private:
    friend class WorkQueue;
    enum class State { New, Queued, Running, Done };
    // Changed under the queue's mutex; read without it only to see whether the task is done.
    std::atomic<State> state_ = State::New;
    size_t bytes_ = 0;
  };

  // The process's queue. It is never destroyed, nor is its thread ended: the thread holds
  // nothing that the process's exit (or the run's time limit) could wait for.
  static WorkQueue& Shared();

  // At most maxQueuedBytes of tasks wait for the thread, which starts with the first task.
  explicit WorkQueue(size_t maxQueuedBytes);
  // Ends the thread once the tasks queued have run.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues task, which stands for bytes of work, or runs it here when the queue is full or
  // there is no thread; a task is submitted once.
  void Submit(const std::shared_ptr<Task>& task, size_t bytes);
  // Returns once task has run, here or on the thread; a task not submitted runs here.
  void Await(const std::shared_ptr<Task>& task);
  // Whether task has run, without waiting.
  bool HasRun(const std::shared_ptr<Task>& task);

 private:
  void Work();
  // Runs task here, which the caller has taken out of the queue's hands; lock is held
  // before and after.
  void RunHere(Task& task, std::unique_lock<std::mutex>& lock);

  const size_t maxQueuedBytes_;
  std::mutex mutex_;
  std::condition_variable queued_;  // the thread waits for tasks
  std::condition_variable done_;    // callers of Await wait for the thread
  std::deque<std::shared_ptr<Task>> queue_;
  size_t queuedBytes_ = 0;
  bool started_ = false;
  bool idle_ = false;  // the thread waits for a task
  int awaiting_ = 0;   // callers of Await waiting for the thread
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace support
