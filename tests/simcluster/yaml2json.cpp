// Converts one YAML document (a file argument) to compact JSON on stdout, so the simulated API
// server (Node.js, which has no YAML parser) can serve recorded YAML objects.
// Plain scalars resolve by the YAML 1.2 core schema; quoted ones stay strings.
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <iostream>
#include <regex>
#include <string>

namespace {

void WriteString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void WritePlainScalar(std::string& out, const std::string& s) {
  static const std::regex kNull("^(|~|null|Null|NULL)$");
  static const std::regex kBool("^(true|True|TRUE|false|False|FALSE)$");
  static const std::regex kInt("^-?(0|[1-9][0-9]*)$");
  static const std::regex kFloat("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?$");
  if (std::regex_match(s, kNull)) {
    out += "null";
  } else if (std::regex_match(s, kBool)) {
    out += (s[0] == 't' || s[0] == 'T') ? "true" : "false";
  } else if (std::regex_match(s, kInt) || std::regex_match(s, kFloat)) {
    out += s;
  } else {
    WriteString(out, s);
  }
}

void WriteNode(std::string& out, const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      out += "null";
      return;
    case YAML::NodeType::Scalar:
      if (node.Tag() == "!" || node.Tag() == "tag:yaml.org,2002:str") {
        WriteString(out, node.Scalar());
      } else {
        WritePlainScalar(out, node.Scalar());
      }
      return;
    case YAML::NodeType::Sequence: {
      out += '[';
      bool first = true;
      for (const auto& item : node) {
        if (!first) out += ',';
        first = false;
        WriteNode(out, item);
      }
      out += ']';
      return;
    }
    case YAML::NodeType::Map: {
      out += '{';
      bool first = true;
      for (const auto& entry : node) {
        if (!first) out += ',';
        first = false;
        WriteString(out, entry.first.Scalar());
        out += ':';
        WriteNode(out, entry.second);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: yaml2json FILE\n";
    return 2;
  }
  try {
    auto docs = YAML::LoadAllFromFile(argv[1]);
    if (docs.size() != 1) {
      std::cerr << argv[1] << ": expected one YAML document, found " << docs.size() << "\n";
      return 1;
    }
    std::string out;
    WriteNode(out, docs[0]);
    out += '\n';
    std::cout << out;
    return 0;
  } catch (const YAML::Exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
}
