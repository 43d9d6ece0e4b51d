/*
 * Exercises whole-file reads on sources without a fixed size: a FIFO fed by a second thread, a
 * FIFO nobody writes to, and endless or empty devices. The wait argument bounds a read that gets
 * no data, the size cap one that gets too much.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "scratch_files.h"
#include "support/error.h"
#include "support/file_system.h"

namespace {

using namespace std::chrono_literals;
using testing_files::ScratchDir;

std::string ReadError(const std::string& path, std::chrono::milliseconds wait) {
  try {
    support::ReadWholeFile(path, wait);
    return "";
  } catch (const support::Error& e) {
    return e.what();
  }
}

TEST(ReadWholeFile, FifoIsReadOnceItsWriterComesAndFinishes) {
  ScratchDir dir;
  std::string fifo = dir.path() + "/config";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(100ms);  // the reader is waiting by then
    int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "apiVersion: ", 12), 12);
    // Splits the text over two writes, so a reader that stopped at the first pause would return
    // just "apiVersion: ".
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(fd, "v1\n", 3), 3);
    // Closing the only write end gives the reader its end of file.
    close(fd);
  });
  EXPECT_EQ(support::ReadWholeFile(fifo, 5s), "apiVersion: v1\n");
  writer.join();
}

TEST(ReadWholeFile, StreamsThatNeverEndAreCutOff) {
  ScratchDir dir;
  std::string fifo = dir.path() + "/config";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadError(fifo, 200ms), "read " + fifo + ": i/o timeout");
  EXPECT_EQ(ReadError("/dev/zero", 5s), "read /dev/zero: more than 64 MiB");
  EXPECT_EQ(ReadError("/dev/null", 5s), "");
}

}  // namespace
