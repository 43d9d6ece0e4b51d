/*
 * Checks the message for a run that hit its time limit, as plugin text and as JSON. Both forms
 * carry the same sentence with the check name, the limit in seconds and what was awaited. The JSON
 * must match the normal report layout, including null for the missing subjects.
 */
#include "commands/run_deadline.h"

#include <gtest/gtest.h>

using commands::TimeoutText;

TEST(TimeoutText, NamesTheCheckTheLimitAndWhatWasAwaited) {
  EXPECT_EQ(TimeoutText("Pods", 5, "the API server", false),
            "Pods is Unknown\nTimed out after 5 s, still waiting for the API server");
  EXPECT_EQ(TimeoutText("VolumeHealth", 60, "the file system of volume pv-1", false),
            "VolumeHealth is Unknown\nTimed out after 60 s, still waiting for the file system of volume pv-1");
  // JSON mode: the report document with that one check Unknown, the line as both summaries.
  EXPECT_EQ(TimeoutText("Ingresses", 2, "3 ingress probes", true),
            "{\n  \"IC2Status\": 3,\n  \"Summary\": \"Timed out after 2 s, still waiting for 3 ingress probes\",\n  "
            "\"Checks\": [\n    {\n      \"Type\": \"Ingresses\",\n      \"IC2Status\": 3,\n      \"Summary\": "
            "\"Timed out after 2 s, still waiting for 3 ingress probes\",\n      \"Subjects\": null\n    }\n  ]\n}");
}
