/*
 * Reads boolean annotations by exact, case-sensitive comparison, so "True" and "yes" count as
 * false, just like a missing key.
 */
#include "ic2annotations/annotations.h"

namespace ic2annotations {

bool IsAnnotationTrue(const Annotations& annotations, const std::string& annotation) {
  auto it = annotations.find(annotation);
  return it != annotations.end() && (it->second == "1" || it->second == "true");
}

bool IsAnnotationIgnore(const Annotations& annotations) { return IsAnnotationTrue(annotations, AnnotationIgnore); }

}  // namespace ic2annotations
