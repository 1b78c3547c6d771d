// The player's guide as its checks read it: lines, sections under their
// underlined headings, the commands it shows, and the numbered rows of its
// tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tileswap::release {

struct GuideLine {
  int number;  // counted from 1
  std::string text;
};

// Where a command is typed: the two split what follows the program's name
// into arguments by different rules.
enum class Shell { Unix, Windows };

// A command line of the guide: an indented line that starts with the
// program's name, then what is typed after it, then (after two blanks or
// more) what the command does. Without that text, the paragraph that leads
// into the line says it.
struct ShownCommand {
  int line;
  std::string typed;  // after the name, as written
  std::string explanation;
  Shell shell;  // Windows when the explanation names it
};

// The arguments that `typed` gives the program. A Unix shell takes '...'
// and "..." literally and refuses here anything it would expand or
// interpret unquoted (an unquoted ? is a pattern); a Windows command window
// groups "..." and passes everything else as it stands.
struct Arguments {
  std::vector<std::string> words;
  std::string problem;  // empty when the line is fine
};
Arguments SplitArguments(std::string_view typed, Shell shell);

// "  <number>  <text>": a row of a table of numbers, continuation lines
// (indented further, no number) joined to its text.
struct NumberedRow {
  int line;
  int number;
  std::string text;
};

class Guide {
 public:
  explicit Guide(std::string text);

  const std::string& Text() const { return text_; }
  const std::vector<GuideLine>& Lines() const { return lines_; }

  // The lines under `heading` up to the next heading; none when the
  // heading is not there.
  std::vector<GuideLine> Section(std::string_view heading) const;
  std::vector<ShownCommand> Commands() const;
  // The lines that name the program in lower case anywhere but at the
  // start of a command line or after "man": commands in running text,
  // which cannot be checked.
  std::vector<GuideLine> StrayCommandMentions() const;

 private:
  std::string text_;
  std::vector<GuideLine> lines_;
};

std::vector<NumberedRow> NumberedRows(const std::vector<GuideLine>& section);

// The numbers that follow `word` and one blank anywhere in `text`, as in
// "error 70" for the word "error" (matched without regard to case).
std::vector<int> NumbersAfterWord(std::string_view text, std::string_view word);

}  // namespace tileswap::release
