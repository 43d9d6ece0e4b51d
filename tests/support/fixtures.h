#pragma once
// The project's sample API objects and kubeconfig files (tests/fixtures, see its README).
#include <string>

namespace testing_files {

// The fixtures folder of the checkout the tests were built from.
std::string FixturesDir();

// The text of the fixture at relative, e.g. "pods/podlist-default-running.json"; throws when it
// cannot be read, so a renamed fixture fails its test loudly.
std::string ReadFixture(const std::string& relative);

}  // namespace testing_files
