// The background thread that list items are read on: every task runs once, and nobody waits
// for the thread longer than one task runs, even while it is stuck in one.
#include "support/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Notes where and how often it ran; with a gate, waits for it to open before it returns.
struct Probe : support::WorkQueue::Task {
  std::atomic<int> runs{0};
  std::thread::id ranOn;
  std::mutex* gateMutex = nullptr;
  std::condition_variable* gate = nullptr;
  bool* open = nullptr;
  std::atomic<bool>* started = nullptr;

  void Run() noexcept override {
    ranOn = std::this_thread::get_id();
    if (started != nullptr) *started = true;
    if (gate != nullptr) {
      std::unique_lock lock(*gateMutex);
      gate->wait(lock, [&] { return *open; });
    }
    ++runs;
  }
};

TEST(WorkQueue, EveryTaskRunsOnceWhoeverRunsIt) {
  support::WorkQueue queue(64);
  std::vector<std::shared_ptr<Probe>> tasks;
  for (int i = 0; i < 200; ++i) {
    tasks.push_back(std::make_shared<Probe>());
    queue.Submit(tasks.back(), 16);
  }
  for (const auto& task : tasks) {
    queue.Await(task);
    EXPECT_TRUE(queue.HasRun(task));
  }
  for (const auto& task : tasks) EXPECT_EQ(task->runs, 1);
  // One never handed over runs where it is awaited.
  auto alone = std::make_shared<Probe>();
  EXPECT_FALSE(queue.HasRun(alone));
  queue.Await(alone);
  EXPECT_EQ(alone->runs, 1);
  EXPECT_EQ(alone->ranOn, std::this_thread::get_id());
}

TEST(WorkQueue, NobodyWaitsOnAThreadStuckInATask) {
  support::WorkQueue queue(32);
  std::mutex gateMutex;
  std::condition_variable gate;
  bool open = false;
  std::atomic<bool> started{false};
  auto stuck = std::make_shared<Probe>();
  stuck->gateMutex = &gateMutex;
  stuck->gate = &gate;
  stuck->open = &open;
  stuck->started = &started;
  queue.Submit(stuck, 16);
  while (!started) std::this_thread::yield();
  // The queue fills up behind the stuck task: the producer runs what does not fit, and a
  // task the thread has not begun runs where it is awaited.
  std::vector<std::shared_ptr<Probe>> behind;
  for (int i = 0; i < 6; ++i) {
    behind.push_back(std::make_shared<Probe>());
    queue.Submit(behind.back(), 16);
  }
  for (const auto& task : behind) queue.Await(task);
  for (const auto& task : behind) {
    EXPECT_EQ(task->runs, 1);
    EXPECT_EQ(task->ranOn, std::this_thread::get_id());
  }
  EXPECT_FALSE(queue.HasRun(stuck));
  {
    std::lock_guard lock(gateMutex);
    open = true;
  }
  gate.notify_all();
  queue.Await(stuck);
  EXPECT_EQ(stuck->runs, 1);
  EXPECT_NE(stuck->ranOn, std::this_thread::get_id());
}

}  // namespace
