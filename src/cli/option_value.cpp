/*
 * Turns the text given for an option into a value of the option's kind. AssignOptionValue lets
 * Store parse the text and write it through the option's target pointer, then either wraps the
 * reason for a failure in a full message or marks the option as changed.
 */
#include "cli/option_value.h"

#include "support/csv_record.h"
#include "support/go_quote.h"
#include "support/int_literal.h"
#include "support/printf.h"
#include "support/truth_value.h"

namespace cli {
namespace {

// The reason as Go's strconv package words it, or nothing when the value was stored.
std::optional<std::string> Store(Option& option, const std::string& value) {
  const std::string quoted = support::GoQuote(value);
  // Each case writes through the pointer of its own kind without testing it, so that pointer must
  // be set.
  switch (option.kind) {
    case Option::Kind::Bool: {
      auto truth = support::ParseTruthValue(value);
      if (!truth) return support::Sprintf("strconv.ParseBool: parsing %s: invalid syntax", quoted.c_str());
      *option.boolTarget = *truth;
      return std::nullopt;
    }
    case Option::Kind::Int: {
      auto literal = support::ParseIntLiteral(value);
      if (literal.status == support::IntLiteral::Status::InvalidSyntax)
        return support::Sprintf("strconv.ParseInt: parsing %s: invalid syntax", quoted.c_str());
      if (literal.status == support::IntLiteral::Status::OutOfRange)
        return support::Sprintf("strconv.ParseInt: parsing %s: value out of range", quoted.c_str());
      *option.intTarget = literal.value;
      return std::nullopt;
    }
    case Option::Kind::String:
      *option.stringTarget = value;
      return std::nullopt;
    case Option::Kind::StringList: {
      // The record is read as a whole before the first push, so bad input adds nothing. Items go
      // behind those already there: "a,b" and then "c" turn an empty list into a, b, c.
      auto record = support::ReadCsvRecord(value);
      if (const auto* message = std::get_if<std::string>(&record)) return *message;
      for (auto& item : std::get<std::vector<std::string>>(record)) option.stringListTarget->push_back(std::move(item));
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AssignOptionValue(Option& option, const std::string& value) {
  if (auto reason = Store(option, value)) {
    // For "x" given to an Int option "num" with the short form "n" the message is: invalid
    // argument "x" for "-n, --num" flag: strconv.ParseInt: parsing "x": invalid syntax.
    std::string flag = option.shorthand.empty() ? "--" + option.name : "-" + option.shorthand + ", --" + option.name;
    return support::Sprintf("invalid argument %s for %s flag: %s", support::GoQuote(value).c_str(),
                            support::GoQuote(flag).c_str(), reason->c_str());
  }
  // Reached only after a successful store, so a rejected value does not make a required option
  // count as given.
  option.changed = true;
  return std::nullopt;
}

}  // namespace cli
