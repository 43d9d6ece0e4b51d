/*
 * Builds a completion script for a program in each of four shells. A template holds the shell code
 * with the markers @PROGRAM@ and @FUNC@, and the public functions pass their template to Fill,
 * which puts in the program's name and a function name derived from it. The scripts hold no
 * candidates themselves: at each completion they run the program, read its answer, act on the
 * number in the last line and offer the lines before it.
 */
#include "cli/completion_scripts.h"

#include <cctype>

namespace cli {
namespace {

// Every script asks "<program> __complete <words before the cursor> <word at the cursor>" and
// reads back candidate lines ("word" or "word<TAB>description") and a last line ":<directive>":
// bit 1 offer nothing, bit 2 no blank after the word, bit 4 no file names.

const char kBash[] = R"script(# bash completion for @PROGRAM@
__@FUNC@_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]} cword=$COMP_CWORD
    local -a words=("${COMP_WORDS[@]}")
    if declare -F _get_comp_words_by_ref >/dev/null; then
        # bash-completion keeps "--option=value" in one word, as the program expects
        _get_comp_words_by_ref -n =: cur words cword
    fi
    local out
    out=$("${words[0]}" __completeNoDesc "${words[@]:1:cword-1}" "$cur" 2>/dev/null) || return 0
    local directive=${out##*:} line
    COMPREPLY=()
    (( directive & 1 )) && return 0
    while IFS= read -r line; do
        [[ -n $line ]] && COMPREPLY+=("$line")
    done <<<"${out%:*}"
    (( directive & 2 )) && compopt -o nospace 2>/dev/null
    # Without candidates, "-o default" below lets bash offer file names unless told otherwise.
    (( directive & 4 )) && compopt +o default 2>/dev/null
    return 0
}
complete -o default -F __@FUNC@_complete @PROGRAM@
)script";

// The (@) flag inside quotes keeps empty words as arguments, so the program still gets the word at
// the cursor when nothing is typed yet. A name's own colons are escaped because _describe would
// end the name there: "a:b", a tab and "text" become "a\:b:text". The closing test serves two ways
// of loading: autoloaded, the first call runs the whole text inside the function and must pass its
// arguments on; sourced, the text just registers the function.
const char kZsh[] = R"script(#compdef @PROGRAM@
# zsh completion for @PROGRAM@
_@FUNC@() {
    local out line name description directive
    local -a lines candidates suffix
    out=$("${words[1]}" __complete "${(@)words[2,CURRENT]}" 2>/dev/null) || return 1
    lines=("${(@f)out}")
    directive=${lines[-1]#:}
    (( directive & 1 )) && return 1
    for line in "${(@)lines[1,-2]}"; do
        [[ -z $line ]] && continue
        name=${line%%$'\t'*}
        description=
        [[ $line == *$'\t'* ]] && description=${line#*$'\t'}
        # _describe splits at the first unescaped colon
        candidates+=("${name//:/\\:}${description:+:$description}")
    done
    (( directive & 2 )) && suffix=(-S '')
    if (( ${#candidates} )); then
        _describe -t @FUNC@ '@PROGRAM@' candidates "${suffix[@]}"
    elif (( ! (directive & 4) )); then
        _files
    fi
}
if [[ ${funcstack[1]} == _@FUNC@ ]]; then
    _@FUNC@ "$@"
else
    compdef _@FUNC@ @PROGRAM@
fi
)script";

// fish splits a candidate at the tab into word and description by itself, so the lines are printed
// unchanged. The directive is taken off the end before counting, so a count of 0 means no
// candidates. Because "complete -f" turns file names off, the script has to call
// __fish_complete_path itself when bit 4 is clear.
const char kFish[] = R"script(# fish completion for @PROGRAM@
function __@FUNC@_complete
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    set -l out (command $words[1] __complete $words[2..-1] "$current" 2>/dev/null)
    or return
    set -l directive (string replace -r '^:' '' -- $out[-1])
    set -e out[-1]
    if test (math "bitand($directive, 1)") -ne 0
        return
    end
    if test (count $out) -eq 0; and test (math "bitand($directive, 4)") -eq 0
        __fish_complete_path "$current"
        return
    end
    string join \n -- $out
end
complete -c @PROGRAM@ -f -a '(__@FUNC@_complete)'
)script";

// With the cursor after a blank, the syntax tree has no element for the word being typed, so an
// empty argument is added; without it the program would take the word before as the one to
// complete. The split stops at two parts, which leaves further tabs in the description. The name
// stands in for a missing description because CompletionResult rejects an empty tooltip.
const char kPowerShell[] = R"script(# powershell completion for @PROGRAM@
Register-ArgumentCompleter -Native -CommandName '@PROGRAM@' -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $words = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.StartOffset -lt $CursorPosition } |
        ForEach-Object { $_.Extent.Text })
    $arguments = @($words | Select-Object -Skip 1)
    if ($WordToComplete -eq '') {
        # Hosts that pass arguments the legacy way drop an empty one unless it is written as two quotes.
        $legacy = $PSVersionTable.PSVersion -lt [version]'7.3' -or $PSNativeCommandArgumentPassing -eq 'Legacy'
        $arguments += $(if ($legacy) { '""' } else { '' })
    }
    $out = @(& $words[0] __complete @arguments 2>$null)
    if ($out.Count -eq 0) { return }
    $directive = [int]($out[-1].TrimStart(':'))
    if ($directive -band 1) { return }
    $candidates = @($out | Select-Object -SkipLast 1 | Where-Object { $_ -ne '' })
    if ($candidates.Count -eq 0) {
        # An empty answer keeps PowerShell from offering file names.
        if ($directive -band 4) { '' }
        return
    }
    foreach ($candidate in $candidates) {
        $name, $description = $candidate -split "`t", 2
        if (-not $description) { $description = $name }
        [System.Management.Automation.CompletionResult]::new($name, $name, 'ParameterValue', $description)
    }
}
)script";

// A shell function name made from the program's name.
std::string Identifier(const std::string& program) {
  std::string id = program;
  // isalnum is undefined for a negative char, hence the cast. "my-tool" becomes "my_tool".
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return id;
}

// Works on a by-value copy, so the template stays as it is. The search goes on behind the inserted
// value, so a value that contains its own marker cannot loop for ever. With "my-tool",
// "__@FUNC@_complete" becomes "__my_tool_complete", while "@PROGRAM@" keeps the hyphen.
std::string Fill(std::string script, const std::string& program) {
  for (auto [marker, value] :
       {std::pair<std::string, std::string>{"@PROGRAM@", program}, {"@FUNC@", Identifier(program)}})
    for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at + value.size()))
      script.replace(at, marker.size(), value);
  return script;
}

}  // namespace

std::string BashCompletionScript(const std::string& program) { return Fill(kBash, program); }
std::string ZshCompletionScript(const std::string& program) { return Fill(kZsh, program); }
std::string FishCompletionScript(const std::string& program) { return Fill(kFish, program); }
std::string PowerShellCompletionScript(const std::string& program) { return Fill(kPowerShell, program); }

}  // namespace cli
