#include <curl/curl.h>

#include <csignal>
#include <string>
#include <vector>

#include "commands/root.h"

int main(int argc, char** argv) {
  // Before any thread exists: libcurl's global state, and no death by a peer's closed socket.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::signal(SIGPIPE, SIG_IGN);
  commands::Execute(std::vector<std::string>(argv + 1, argv + argc));
  return 0;
}
