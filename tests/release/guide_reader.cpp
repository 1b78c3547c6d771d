/*
 * Splits the guide's text into lines numbered from 1 and finds its structure one line at a time. A
 * heading is a non-empty line underlined by a line of equal length made only of '-' or only of
 * '='. A command line is indented at least four blanks and its first word is the program's name.
 * Section gathers the lines between headings, and Commands cuts each command line into what is
 * typed and its explanation, falling back to the paragraph above when the explanation is missing.
 * SplitArguments models how a shell would split the typed part, and NumberedRows and
 * NumbersAfterWord pull numbers out of tables and running text.
 */
#include "release/guide_reader.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tileswap::release {

namespace {

constexpr std::string_view kProgramName = "tileswap";
// A command line is indented at least this far.
constexpr std::size_t kCommandIndent = 4;

// Only spaces count as blank here. An empty line is blank, but a line holding a tab is not.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::size_t Indent(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A line made only of blanks has its full length as its indent, so "   " gives 3.
  return first == std::string_view::npos ? text.size() : first;
}

// A heading is a line underlined by a line of as many "-" or "=".
bool IsHeadingAt(const std::vector<GuideLine>& lines, std::size_t index) {
  // An empty line is refused outright. Otherwise an empty line followed by another empty line
  // would pass, since both have size 0 and contain no other character.
  if (index + 1 >= lines.size() || lines[index].text.empty()) return false;
  const std::string& under = lines[index + 1].text;
  return under.size() == lines[index].text.size() &&
         (under.find_first_not_of('-') == std::string::npos ||
          under.find_first_not_of('=') == std::string::npos);
}

std::vector<std::string> Words(std::string_view text) {
  // Reading with >> splits on any whitespace, tabs included.
  std::istringstream stream{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

bool IsCommandLine(std::string_view text) {
  const std::vector<std::string> words = Words(text);
  // For example, "    tileswap A" is a command line, while "   tileswap A" (three blanks) and "
  // tileswapper" are not.
  return Indent(text) >= kCommandIndent && !words.empty() && words.front() == kProgramName;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  // Only spaces are trimmed. A tab at either end stays.
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool IsInHeading(const std::vector<GuideLine>& lines, std::size_t index) {
  // A line belongs to a heading if it is the heading's text or its underline.
  return IsHeadingAt(lines, index) || (index > 0 && IsHeadingAt(lines, index - 1));
}

// The paragraph that ends right above line `index` (blank lines between
// them skipped), joined into one text; a heading is not part of it.
std::string ParagraphBefore(const std::vector<GuideLine>& lines, std::size_t index) {
  // Walks back over the blank lines first, then takes lines upward until a blank line, a command
  // line or a heading stops it. Each line is trimmed and followed by one space, so the result
  // always ends with a blank, as in "restore: ".
  std::size_t end = index;
  while (end > 0 && IsBlank(lines[end - 1].text))
    --end;
  std::size_t begin = end;
  while (begin > 0 && !IsBlank(lines[begin - 1].text) && !IsCommandLine(lines[begin - 1].text) &&
         !IsInHeading(lines, begin - 1)) {
    --begin;
  }
  std::string paragraph;
  for (std::size_t i = begin; i < end; ++i)
    paragraph += Trimmed(lines[i].text) + " ";
  return paragraph;
}

// Characters that a Unix shell leaves alone outside quotes.
bool IsPlainForUnixShell(char c) {
  // The cast to unsigned char is needed because std::isalnum is undefined for negative char
  // values.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == '.' ||
         c == '_';
}

}  // namespace

// A '\r' before each '\n' is dropped, so CRLF and LF text give the same lines. A final '\n' adds
// no empty last line, because the loop stops once `start` reaches the size, and empty text gives
// no lines at all.
Guide::Guide(std::string text) : text_(std::move(text)) {
  std::size_t start = 0;
  int number = 1;
  while (start < text_.size()) {
    std::size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    std::string line = text_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back({number++, line});
    start = end + 1;
  }
}

std::vector<GuideLine> Guide::Section(std::string_view heading) const {
  std::vector<GuideLine> section;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // Every occurrence of the heading is scanned, so a heading that appears twice yields both
    // sections one after the other.
    if (!IsHeadingAt(lines_, i) || lines_[i].text != heading) continue;
    // Starting at i + 2 skips the underline. The loop stops on the next heading's text line, so
    // neither that line nor its underline is taken.
    for (std::size_t j = i + 2; j < lines_.size() && !IsHeadingAt(lines_, j); ++j) {
      section.push_back(lines_[j]);
    }
  }
  return section;
}

std::vector<ShownCommand> Guide::Commands() const {
  std::vector<ShownCommand> commands;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& text = lines_[i].text;
    if (!IsCommandLine(text)) continue;
    // The first occurrence of the name is the first word, since IsCommandLine has already checked
    // that only blanks come before it.
    const std::size_t after_name = text.find(kProgramName) + kProgramName.size();
    // Two blanks after the name end what is typed. When there are none, substr below takes the
    // rest of the line and the explanation is left empty.
    const std::size_t gap = text.find("  ", after_name);
    ShownCommand command;
    command.line = lines_[i].number;
    command.typed = Trimmed(text.substr(after_name, gap - after_name));
    command.explanation = gap == std::string::npos ? "" : Trimmed(text.substr(gap));
    if (command.explanation.empty()) command.explanation = ParagraphBefore(lines_, i);
    // The match is case-sensitive, so only an explanation containing "Windows" switches the shell.
    command.shell =
        command.explanation.find("Windows") == std::string::npos ? Shell::Unix : Shell::Windows;
    commands.push_back(command);
  }
  return commands;
}

std::vector<GuideLine> Guide::StrayCommandMentions() const {
  std::vector<GuideLine> stray;
  for (const GuideLine& line : lines_) {
    const std::vector<std::string> words = Words(line.text);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] != kProgramName) continue;
      // The name is allowed only as the first word of a command line or right after "man". Any
      // other occurrence marks the line once, and `break` stops further checks on that line.
      const bool starts_command = i == 0 && IsCommandLine(line.text);
      const bool names_manual = i > 0 && words[i - 1] == "man";
      if (!starts_command && !names_manual) {
        stray.push_back(line);
        break;
      }
    }
  }
  return stray;
}

// Characters inside quotes join the current word, so a"b c"d gives the single word "ab cd". Blanks
// and tabs end a word.
Arguments SplitArguments(std::string_view typed, Shell shell) {
  Arguments arguments;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == ' ' || c == '\t') {
      if (in_word) arguments.words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    // Single quotes quote only for a Unix shell. On Windows they stay in the word as ordinary
    // characters.
    const bool quotes = c == '"' || (shell == Shell::Unix && c == '\'');
    if (quotes) {
      const std::size_t close = typed.find(c, i + 1);
      // An unclosed quote refuses the whole line. Words already found are returned along with the
      // problem.
      if (close == std::string_view::npos) {
        arguments.problem = "an unclosed quotation mark";
        return arguments;
      }
      const std::string_view quoted = typed.substr(i + 1, close - i - 1);
      if (shell == Shell::Unix && c == '"' &&
          quoted.find_first_of("$`\\!") != std::string_view::npos) {
        arguments.problem = "\"...\" that a Unix shell would expand";
        return arguments;
      }
      word += quoted;
      // Setting `i` to the closing quote lets the loop's ++i move on past it.
      i = close;
    } else if (shell == Shell::Unix && !IsPlainForUnixShell(c)) {
      // For example, an unquoted ? gives "as a pattern", and ; gives "for itself".
      arguments.problem = std::string("an unquoted '") + c + "' that a Unix shell would take " +
                          (c == '?' || c == '*' || c == '[' ? "as a pattern" : "for itself");
      return arguments;
    } else {
      word += c;
    }
  }
  if (in_word) arguments.words.push_back(word);
  return arguments;
}

std::vector<NumberedRow> NumberedRows(const std::vector<GuideLine>& section) {
  std::vector<NumberedRow> rows;
  std::size_t row_indent = 0;
  int last_line = 0;  // the current row's last line
  for (const GuideLine& line : section) {
    const std::string& text = line.text;
    const std::size_t indent = Indent(text);
    std::size_t digits_end = indent;
    while (digits_end < text.size() && std::isdigit(static_cast<unsigned char>(text[digits_end]))) {
      ++digits_end;
    }
    // A row needs an indent, at least one digit, then two blanks, then text. For example, "  2
    // blanks must follow a number" fails because only one blank follows the 2.
    const bool is_row = indent > 0 && digits_end > indent &&
                        text.compare(digits_end, 2, "  ") == 0 && !IsBlank(text.substr(digits_end));
    if (is_row) {
      rows.push_back({line.number, std::stoi(text.substr(indent, digits_end - indent)),
                      Trimmed(text.substr(digits_end))});
      // `row_indent` is the column where the row's text begins. In the test's row "     61    The
      // disk...", the digits end at 7 and the text begins at 11.
      row_indent = Indent(text.substr(digits_end)) + digits_end;
      last_line = line.number;
    } else if (!rows.empty() && !IsBlank(text) && indent == row_indent &&
               last_line + 1 == line.number) {
      rows.back().text += " " + Trimmed(text);
      last_line = line.number;
    }
  }
  return rows;
}

std::vector<int> NumbersAfterWord(std::string_view text, std::string_view word) {
  // Only the text is lowered, not `word`, so callers must pass `word` in lower case.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string wanted = std::string(word) + " ";
  std::vector<int> numbers;
  for (std::size_t at = lower.find(wanted); at != std::string::npos;
       at = lower.find(wanted, at + 1)) {
    // A match must begin a word ("terror 5" is not "error 5"), and at least one digit must follow
    // the single blank. "Error  5", with two blanks, gives nothing.
    const bool starts_word = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
    std::size_t end = at + wanted.size();
    while (end < lower.size() && std::isdigit(static_cast<unsigned char>(lower[end])))
      ++end;
    if (starts_word && end > at + wanted.size()) {
      numbers.push_back(std::stoi(lower.substr(at + wanted.size(), end - at - wanted.size())));
    }
  }
  return numbers;
}

}  // namespace tileswap::release
