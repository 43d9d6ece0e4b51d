/*
 * Exercises the report tree from single lines up to the finished output. Subject lines go into a
 * check, checks go into a report, UpdateStatistics combines the statuses, and the result is
 * rendered as plugin text or as JSON. Smaller tests pin the status ranking, the replica rule and
 * the performance data format that this output builds on. Expected texts are compared whole in
 * most places, so spacing and line order count.
 */
#include "icinga2/report.h"

#include <gtest/gtest.h>

using namespace icinga2;

namespace {

// Builds a Deployment line with a one-letter summary, so tests spell out only the parts they are
// about.
SubjectReport Line(std::string name, Status status, std::string ns = "", std::string summary = "s",
                   std::string description = "") {
  return SubjectReport{.Name = std::move(name),
                       .Type = "Deployment",
                       .Namespace = std::move(ns),
                       .Summary = std::move(summary),
                       .Description = std::move(description),
                       .IC2Status = status};
}

}  // namespace

// The ranking is 2, 1, 3, 0 from worst to best, not numeric order: Warning (1) beats Unknown (3).
// Numbers outside 0 to 3 lose to valid ones, so 7 with 0 gives 0 and -1 with 1 gives 1.
TEST(CombineReportStatus, RanksCriticalWarningUnknownOk) {
  struct Case {
    Status a, b, want;
  } cases[] = {
      {1, 3, 1}, {3, 1, 1}, {3, 0, 3}, {2, 1, 2}, {2, 3, 2}, {0, 0, 0}, {7, 0, 0}, {7, 3, 3}, {-1, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CombineReportStatus(c.a, c.b), c.want) << c.a << "," << c.b;
}

TEST(StatusToString, NamesAndInvalid) {
  EXPECT_EQ(StatusToString(0), "Ok");
  EXPECT_EQ(StatusToString(1), "Warning");
  EXPECT_EQ(StatusToString(2), "Critical");
  EXPECT_EQ(StatusToString(3), "Unknown");
  EXPECT_EQ(StatusToString(7), "Invalid");
  EXPECT_EQ(StatusToString(-1), "Invalid");
}

// A difference of one either way is a Warning and a larger one is Critical. A desired count of 1
// is stricter: both 0/1 and 2/1 are Critical although they are off by one. The extreme rows need
// wrapping arithmetic, which plain signed subtraction in C++ does not promise.
TEST(StatusForReplicaMismatch, Boundaries) {
  struct Case {
    int32_t current, desired;
    Status want;
  } cases[] = {
      {2, 3, STATUS_WARNING},
      {1, 3, STATUS_CRITICAL},
      {0, 1, STATUS_CRITICAL},
      {2, 1, STATUS_CRITICAL},
      {1, 0, STATUS_WARNING},
      {3, 2, STATUS_WARNING},
      {5, 3, STATUS_CRITICAL},
      {INT32_MIN, INT32_MAX, STATUS_WARNING},  // wraps to -1 like int32 math
      {INT32_MAX, INT32_MIN, STATUS_WARNING},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StatusForReplicaMismatch(c.current, c.desired), c.want) << c.current << "/" << c.desired;
}

// Each description line becomes an indented item and empty lines are dropped, so "a\n\nb\n" gives
// two items. A line holding only a blank and a carriage return is not empty and stays. The blank
// after "Ok." also remains at this level, because trimming is done for the whole report.
TEST(SubjectReport, RendersDisplayNameAndDescriptionLines) {
  EXPECT_EQ(Line("web", 1, "shop", "Currently missing replicas: 2/3").FormatForStdout(),
            "> Deployment shop/web is Warning. Currently missing replicas: 2/3");
  EXPECT_EQ(Line("node1", 0, "", "").FormatForStdout(), "> Deployment node1 is Ok. ");
  EXPECT_EQ(Line("x", 0, "", "", "a\n\nb\n").FormatForStdout(), "> Deployment x is Ok. \n  - a\n  - b");
  EXPECT_EQ(Line("x", 0, "", "", " \r").FormatForStdout(), "> Deployment x is Ok. \n  -  \r");
}

// The joining blank appears only when there is already a summary, so the first text added stands
// alone.
TEST(SubjectReport, AppendAndPrependToSummary) {
  SubjectReport s;
  s.AppendToSummary("B");
  EXPECT_EQ(s.Summary, "B");
  s.Summary = "A";
  s.AppendToSummary("B");
  EXPECT_EQ(s.Summary, "A B");
  s.Summary = "A";
  s.PrependToSummary("B");
  EXPECT_EQ(s.Summary, "B A");
  s.Summary = "";
  s.PrependToSummary("B");
  EXPECT_EQ(s.Summary, "B");
}

// Problem lines keep the order in which they were added and are not sorted by severity: the
// Warning stays ahead of the Critical. With a single check there is no "Summary status" line.
TEST(Report, ProblemsFirstThenOkInOrder) {
  auto check = std::make_unique<CheckReport>();
  check->Type = "Deployments";
  check->AddSubjectReport(Line("w", STATUS_WARNING));
  check->AddSubjectReport(Line("o1", STATUS_OK));
  check->AddSubjectReport(Line("c", STATUS_CRITICAL));
  check->AddSubjectReport(Line("o2", STATUS_OK, "", ""));
  Report report;
  report.AddCheckReport(std::move(check));
  report.UpdateStatistics();
  EXPECT_EQ(report.IC2Status, STATUS_CRITICAL);
  // The last line's trailing blank goes with the other trailing white space.
  EXPECT_EQ(report.FormatForStdout(),
            "Deployments is Critical\n> Deployment w is Warning. s\n> Deployment c is Critical. s\n"
            "> Deployment o1 is Ok. s\n> Deployment o2 is Ok.");
}

// The second UpdateStatistics call must leave the output as the first made it. A check without
// subjects still prints its own status line, and the overall status comes from the worse of the
// two checks.
TEST(Report, TwoChecksGetSummaryLineAndMergingIsIdempotent) {
  Report report;
  auto a = std::make_unique<CheckReport>();
  a->Type = "Nodes";
  auto b = std::make_unique<CheckReport>();
  b->Type = "Pods";
  b->AddSubjectReport(Line("p", STATUS_UNKNOWN));
  report.AddCheckReport(std::move(a));
  report.AddCheckReport(std::move(b));
  report.UpdateStatistics();
  report.UpdateStatistics();
  EXPECT_EQ(report.FormatForStdout(),
            "Summary status is: Unknown\nNodes is Ok\nPods is Unknown\n> Deployment p is Unknown. s");
}

// The summary ends in U+00A0, U+2003 and U+3000, each several bytes long in UTF-8, so trimming has
// to recognise whole characters; a test of single bytes for ASCII white space would leave them.
TEST(Report, EmptyReportKeepsOkAndTrimsUnicodeSpace) {
  Report report;
  report.UpdateStatistics();
  EXPECT_EQ(report.IC2Status, STATUS_OK);
  EXPECT_EQ(report.FormatForStdout(), "");
  auto check = std::make_unique<CheckReport>();
  check->Type = "Nodes";
  check->AddSubjectReport(Line("n", STATUS_OK, "", "x\u00a0\u2003\u3000"));
  report.AddCheckReport(std::move(check));
  EXPECT_EQ(report.FormatForStdout(), "Nodes is Ok\n> Deployment n is Ok. x");
}

// Pipes are put into the name, namespace, summary and description at once. The replacement belongs
// to the text rendering alone: the same report object is written as JSON afterwards and must still
// hold the original characters.
TEST(Report, PipesInTextBecomeBrokenBarsAndStayInJson) {
  auto check = std::make_unique<CheckReport>();
  check->Type = "Pods";
  check->AddSubjectReport(Line("web|1", STATUS_CRITICAL, "shop|x", "reason: a|b=c", "first|line=1\n|"));
  Report report;
  report.AddCheckReport(std::move(check));
  report.UpdateStatistics();
  EXPECT_EQ(report.FormatForStdout(),
            "Pods is Critical\n> Deployment shop\u00a6x/web\u00a61 is Critical. reason: a\u00a6b=c\n"
            "  - first\u00a6line=1\n  - \u00a6");
  const std::string json = report.FormatJson();
  EXPECT_NE(json.find("\"Summary\": \"reason: a|b=c\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"Description\": \"first|line=1\\n|\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\u00a6"), std::string::npos) << json;
}

// A list that was never filled is written as null, not as []. The first check has no subjects and
// the second has one, so both forms appear in the same document.
TEST(ReportJson, LayoutNullListsAndEscapes) {
  Report report;
  EXPECT_EQ(report.FormatJson(), "{\n  \"IC2Status\": 0,\n  \"Summary\": \"\",\n  \"Checks\": null\n}");
  auto empty = std::make_unique<CheckReport>();
  empty->Type = "Nodes";
  auto full = std::make_unique<CheckReport>();
  full->Type = "Pods";
  // The summary collects characters with special treatment: quotes, control characters, and the
  // separators U+2028 and U+2029. The description holds malformed UTF-8: a stray 0xff, a lead byte
  // cut short by "(", and an encoded surrogate.
  full->AddSubjectReport(Line("a<b>&c", STATUS_CRITICAL, "ns",
                              std::string("q\"\\\n\r\t\b\f\x01\x7f") + "\u2028\u2029\u00e9",
                              std::string("bad\xff\xc3(") + "\xed\xa0\x80"));
  report.AddCheckReport(std::move(empty));
  report.AddCheckReport(std::move(full));
  report.UpdateStatistics();
  EXPECT_EQ(report.FormatJson(),
            "{\n"
            "  \"IC2Status\": 2,\n"
            "  \"Summary\": \"\",\n"
            "  \"Checks\": [\n"
            "    {\n"
            "      \"Type\": \"Nodes\",\n"
            "      \"IC2Status\": 0,\n"
            "      \"Summary\": \"\",\n"
            "      \"Subjects\": null\n"
            "    },\n"
            "    {\n"
            "      \"Type\": \"Pods\",\n"
            "      \"IC2Status\": 2,\n"
            "      \"Summary\": \"\",\n"
            "      \"Subjects\": [\n"
            "        {\n"
            "          \"Name\": \"a\\u003cb\\u003e\\u0026c\",\n"
            "          \"Type\": \"Deployment\",\n"
            "          \"Namespace\": \"ns\",\n"
            "          \"Summary\": \"q\\\"\\\\\\n\\r\\t\\u0008\\u000c\\u0001\x7f\\u2028\\u2029\u00e9\",\n"
            "          \"Description\": \"bad\\ufffd\\ufffd(\\ufffd\\ufffd\\ufffd\",\n"
            "          \"IC2Status\": 2\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}");
}

// Fields follow the value in the order warning, critical, min, max. Empty fields at the end are
// cut, but one in the middle keeps its semicolon: a critical limit without a warning gives
// "86400s;;86400". Labels with a blank, a quote or an equals sign are put in single quotes, and a
// quote inside is doubled.
TEST(Perfdata, ItemsInThePluginFormat) {
  const std::pair<PerfdataItem, std::string> cases[] = {
      {{.label = "examined", .value = "3", .min = "0"}, "examined=3;;;0"},
      {{.label = "shop/data space",
        .value = PerfdataNumber(42.5),
        .unit = "%",
        .warning = "80",
        .critical = "90",
        .min = "0",
        .max = "100"},
       "'shop/data space'=42.5%;80;90;0;100"},
      {{.label = "it's=odd", .value = PerfdataNumber(0.0004)}, "'it''s=odd'=0"},
      {{.label = "days", .value = PerfdataNumber(-1.25), .warning = "21:", .critical = "14:"}, "days=-1.25;21:;14:"},
      {{.label = "age", .value = PerfdataNumber(86400.0), .unit = "s", .critical = "86400"}, "age=86400s;;86400"},
  };
  for (const auto& [item, text] : cases) EXPECT_EQ(FormatPerfdata({item}), text);
  // Numbers are rounded to three decimals, and a negative value that rounds to zero must lose its
  // minus sign.
  EXPECT_EQ(PerfdataNumber(-0.0001), "0");
  EXPECT_EQ(PerfdataNumber(0.1234), "0.123");
}

// Four objects are judged but the four status counts add up to three, because the one without a
// line is counted only as examined.
TEST(Perfdata, CountsEveryJudgedObjectAndStandsOnTheFirstLineOnly) {
  auto check = std::make_unique<CheckReport>();
  check->Type = "Deployments";
  SubjectReport measured = Line("web", STATUS_OK, "shop");
  measured.Perfdata.push_back({.label = "shop/web age", .value = "5", .unit = "s"});
  // With false passed, this Ok line leaves no text in the output, yet its count and its
  // measurement must still reach the performance data.
  check->AddJudged(std::move(measured), false);
  check->AddJudged(Line("api", STATUS_CRITICAL, "shop"), false);
  check->AddJudged(Line("db", STATUS_UNKNOWN, "shop"), false);
  check->AddJudged(std::nullopt, false);  // examined, no line of its own
  Report report;
  report.AddCheckReport(std::move(check));
  report.UpdateStatistics();
  const std::string text = report.FormatForStdout();
  EXPECT_EQ(text, "Deployments is Critical\n> Deployment shop/api is Critical. s\n> Deployment shop/db is Unknown. s");
  // Performance data follows the first line after a pipe and comes before the problem lines. The
  // counters stand ahead of the measurements taken from the subjects.
  EXPECT_EQ(report.FormatForStdout(true),
            "Deployments is Critical | examined=4;;;0 ok=1;;;0 warning=0;;;0 critical=1;;;0 unknown=1;;;0 "
            "'shop/web age'=5s\n> Deployment shop/api is Critical. s\n> Deployment shop/db is Unknown. s");
  const std::string json = report.FormatJson(true);
  // The last "  ],\n" closes the list of checks, so the comparison covers the whole tail and
  // proves that Perfdata is the final member. If that text were absent, substr would throw.
  EXPECT_EQ(json.substr(json.rfind("  ],\n")),
            "  ],\n  \"Perfdata\": \"examined=4;;;0 ok=1;;;0 warning=0;;;0 critical=1;;;0 unknown=1;;;0 "
            "'shop/web age'=5s\"\n}");
  // Without the argument the member is left out entirely, not written with a blank value.
  EXPECT_EQ(report.FormatJson().find("Perfdata"), std::string::npos);
}
