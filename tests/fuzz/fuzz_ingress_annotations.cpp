// The orvasse/ annotations of an ingress, whose values anyone who may edit the ingress
// chooses: the truth values, the expected status code judged against an answer, the request
// path put into the probe's URL, and the annotation map as reports print it.
#include <cstdint>

#include "commands/ingress_judgement.h"
#include "fuzz_input.h"
#include "ic2annotations/annotations.h"
#include "icinga2/report_subject.h"
#include "probe/http_get.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Lines are the values, in the order of the annotations below; a line "key=value" past them
  // adds any annotation.
  std::vector<std::string> lines = fuzz::Split(fuzz::Text(data, size), '\n');
  const char* names[] = {ic2annotations::AnnotationInsecureSkipVerify, ic2annotations::AnnotationIgnoreHostnameMismatch,
                         ic2annotations::AnnotationIgnoreExpired,      ic2annotations::AnnotationExpectedStatusCode,
                         ic2annotations::AnnotationHttpRequestPath,    ic2annotations::AnnotationIgnore};
  ic2annotations::Annotations annotations;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < std::size(names)) {
      annotations[names[i]] = lines[i];
    } else if (size_t equals = lines[i].find('='); equals != std::string::npos) {
      annotations[lines[i].substr(0, equals)] = lines[i].substr(equals + 1);
    }
  }
  for (const char* name : names) ic2annotations::IsAnnotationTrue(annotations, name);
  ic2annotations::IsAnnotationIgnore(annotations);
  commands::FormatAnnotationMap(annotations);
  auto value = [&](const char* name) -> std::optional<std::string> {
    auto it = annotations.find(name);
    return it == annotations.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  commands::ConnectUri("app.example", true, value(ic2annotations::AnnotationHttpRequestPath));
  probe::HttpGetResult answer;
  answer.response = probe::HttpResponse{404, "404 Not Found"};
  icinga2::SubjectReport line;
  commands::JudgeHttpResponse(line, answer, value(ic2annotations::AnnotationExpectedStatusCode));
  return 0;
}
