/*
 * Loads test fixtures whole, in binary mode so that bytes arrive unchanged, from the folder the
 * build compiles in as ORVASSE_FIXTURES_DIR.
 */
#include "fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_files {

std::string FixturesDir() { return ORVASSE_FIXTURES_DIR; }

std::string ReadFixture(const std::string& relative) {
  std::ifstream in(FixturesDir() + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("fixture not found: " + relative);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testing_files
