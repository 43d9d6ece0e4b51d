// `cmake --install` as an operator runs it: the layout under any prefix and DESTDIR, the Icinga 2
// definitions naming the installed binary, the manual page, and the completions each shell
// loads by itself from the folder it searches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "installed_tree.h"
#include "process.h"
#include "scratch_files.h"

namespace {

// What an install puts below its prefix.
const std::set<std::string> kLayout = {
    "bin/orvasse",
    "share/bash-completion/completions/orvasse",
    "share/doc/orvasse/README.md",
    "share/doc/orvasse/copyright",
    "share/doc/orvasse/icinga2.md",
    "share/doc/orvasse/volumehealth.md",
    "share/fish/vendor_completions.d/orvasse.fish",
    "share/icinga2/include/plugins-contrib.d/orvasse.conf",
    "share/man/man1/orvasse.1.gz",
    "share/orvasse/deploy/README.md",
    "share/orvasse/deploy/orvasse-namespaced-reader.yaml",
    "share/orvasse/deploy/orvasse-reader.yaml",
    "share/orvasse/deploy/volumehealth-daemonset.yaml",
    "share/orvasse/deploy/write-kubeconfig.sh",
    "share/zsh/vendor-completions/_orvasse",
};

const char kBinaryLine[] = "vars.orvasse_binary = \"/usr/local/bin/orvasse\"";

struct InstallCase {
  const char* what;
  bool destdir;
  std::string prefix;  // "" for the configured one; "@" stands for the scratch folder
};

TEST(Install, LayoutUnderEveryPrefixAndDestdir) {
  const InstallCase cases[] = {
      {"DESTDIR, configured prefix", true, ""},
      {"--prefix, no DESTDIR", false, "@/opt/orvasse"},
      {"DESTDIR and --prefix /usr, as the package", true, "/usr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_files::ScratchDir scratch("orvasse-install");
    std::string prefix = c.prefix.empty() ? e2e::ConfiguredPrefix() : c.prefix;
    if (prefix.starts_with("@")) prefix = scratch.path() + prefix.substr(1);
    std::string destdir = c.destdir ? scratch.path() + "/stage" : "";
    auto install = e2e::InstallBuild(destdir, c.prefix.empty() ? "" : prefix);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    std::string root = destdir + prefix;
    EXPECT_EQ(e2e::FilesBelow(root), kLayout);
    EXPECT_EQ(e2e::FilesBelow(c.destdir ? destdir : scratch.path()).size(), kLayout.size()) << "files outside";

    auto version = e2e::RunProcess({root + "/bin/orvasse", "version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, e2e::RunOrvasse({"version"}).out);
    EXPECT_EQ(access((root + "/share/orvasse/deploy/write-kubeconfig.sh").c_str(), X_OK), 0);

    // The definitions name the binary where it runs from, DESTDIR left out; nothing else changes.
    std::string conf = testing_files::ReadFile(root + "/share/icinga2/include/plugins-contrib.d/orvasse.conf");
    std::string expected = testing_files::ReadFile(e2e::SourceDir() + "/icinga2/orvasse.conf");
    expected.replace(expected.find(kBinaryLine), sizeof kBinaryLine - 1,
                     "vars.orvasse_binary = \"" + prefix + "/bin/orvasse\"");
    EXPECT_EQ(conf, expected);

    auto man = e2e::RunProcess({"/usr/bin/man", "--warnings", "--local-file", root + "/share/man/man1/orvasse.1.gz"},
                               {.extraEnv = {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}}});
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.err, "");
    EXPECT_TRUE(man.out.starts_with("ORVASSE(1)")) << man.out.substr(0, 400);
    EXPECT_NE(man.out.find("\nSYNOPSIS\n"), std::string::npos) << man.out.substr(0, 400);
  }
}

// One install as the package lays it out, and each shell told only where the system keeps
// such files (XDG_DATA_DIRS, fpath), as it is on a machine with the package installed.
class InstalledCompletion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new testing_files::ScratchDir("orvasse-completion");
    auto install = e2e::InstallBuild(scratch_->path() + "/root", "/usr");
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  static std::string Share() { return scratch_->path() + "/root/usr/share"; }

  // Runs script in shell in a clean environment: the installed binary first on PATH, HOME empty.
  static std::string InShell(const std::vector<std::string>& shell, const std::string& script) {
    std::string home = scratch_->path() + "/home";
    e2e::ProcessOptions options;
    options.env = std::map<std::string, std::string>{{"PATH", scratch_->path() + "/root/usr/bin:/usr/bin:/bin"},
                                                     {"HOME", home},
                                                     {"XDG_CONFIG_HOME", home + "/.config"},
                                                     {"XDG_DATA_HOME", home + "/.local/share"},
                                                     {"XDG_DATA_DIRS", Share()}};
    return e2e::RunShellScript(shell, script, options);
  }

  static testing_files::ScratchDir* scratch_;
};
testing_files::ScratchDir* InstalledCompletion::scratch_ = nullptr;

const char kChecks[] =
    "daemonsets\ndeployments\ningresses\njobs\nnodes\npods\npvcs\npvs\nreplicasets\nstatefulsets\nvelerobackups\n"
    "veleroschedules\nvolumehealth\n";

TEST_F(InstalledCompletion, BashCompletionLoadsOnDemand) {
  const char loader[] = "/usr/share/bash-completion/bash_completion";
  if (access(loader, R_OK) != 0) GTEST_SKIP() << "bash-completion is not installed";
  // bash-completion finds the script by the command's name when it is first completed.
  EXPECT_EQ(InShell({"/bin/bash", "--norc", "--noprofile", "-c"},
                    std::string("source ") + loader +
                        "\n"
                        "__load_completion orvasse || exit 9\n"
                        "COMP_WORDS=(orvasse check '') COMP_CWORD=2 COMP_LINE='orvasse check ' COMP_POINT=14\n"
                        "spec=$(complete -p orvasse) && spec=${spec#*-F } && \"${spec%% *}\" orvasse '' check\n"
                        "printf '%s\\n' \"${COMPREPLY[@]}\"\n"),
            kChecks);
}

TEST_F(InstalledCompletion, ZshCompletionSystemFindsIt) {
  if (access("/usr/bin/zsh", X_OK) != 0) GTEST_SKIP() << "zsh is not installed";
  // compinit registers it from the vendor folder; the candidates it hands on are printed.
  EXPECT_EQ(InShell({"/usr/bin/zsh", "-f", "-c"}, "fpath=(" + Share() +
                                                      "/zsh/vendor-completions $fpath)\n"
                                                      "autoload -U compinit && compinit -u -D\n"
                                                      "print $_comps[orvasse]\n"
                                                      "_describe() { print -l -- \"${(@P)4}\" }\n"
                                                      "words=(orvasse check ''); CURRENT=3; _orvasse\n"),
            std::string("_orvasse\n") + kChecks);
}

TEST_F(InstalledCompletion, FishLoadsItFromItsVendorFolder) {
  if (access("/usr/bin/fish", X_OK) != 0) GTEST_SKIP() << "fish is not installed";
  std::string out = InShell({"/usr/bin/fish", "-c"}, "complete -C'orvasse check '");
  // Fish shows each candidate with its description, if any.
  std::string names;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    names += line.substr(0, line.find('\t')) + "\n";
    at = end == std::string::npos ? out.size() : end + 1;
  }
  EXPECT_EQ(names, kChecks);
}

}  // namespace
