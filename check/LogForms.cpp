/*
 * Learns the shapes of log lines from source text, then tells whether a message has one of them.
 * Sources are stripped of comments and scanned for calls named exactly Log, whose first argument
 * yields the format strings. A message is tried against each format in turn by a recursive
 * matcher, which walks both texts from the left and backs up when a number or a text could end in
 * several places.
 */
#include "check/LogForms.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace check {

namespace {

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The source without its comments; string and character literals kept as they are.
std::string WithoutComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // A quote after a digit separates the digits of a number (1'000).
    const bool separator =
        c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]));
    // In 0xFF'FF the quote follows F, a hex digit, so it stays plain text; read as an opening
    // quote it would swallow code up to the next one.
    if ((c == '"' || c == '\'') && !separator) {
      const std::size_t start = i;
      // An escaped quote does not end the literal, and a // inside one is copied, not taken for a
      // comment.
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
      out.append(s, start, i - start + 1);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n')
        ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      // The space keeps the words on either side of a block comment apart.
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Reads the string literal that starts at s[i] (a quote); i ends on its closing quote.
std::string ReadLiteral(const std::string& s, std::size_t& i) {
  std::string text;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      text += s[i];
      continue;
    }
    const char e = s[++i];
    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
  }
  return text;
}

// Where the number of a conversion that starts at message[at] can end, longest first.
std::vector<std::size_t> NumberEnds(const std::string& m, std::size_t at, char conversion,
                                    int precision) {
  std::vector<std::size_t> ends;
  std::size_t i = at;
  auto digits = [&](bool hex) {
    const std::size_t from = i;
    while (i < m.size() && (std::isdigit(static_cast<unsigned char>(m[i])) ||
                            (hex && std::isxdigit(static_cast<unsigned char>(m[i])))))
      ++i;
    return i - from;
  };
  switch (conversion) {
    case 'd':
    case 'i':
      if (i < m.size() && m[i] == '-') ++i;
      [[fallthrough]];
    case 'u':
    case 'o':
      if (digits(false) == 0) return ends;
      ends.push_back(i);
      return ends;
    case 'x':
    case 'X':
      if (digits(true) == 0) return ends;
      ends.push_back(i);
      return ends;
    case 'f':
    case 'F': {
      if (i < m.size() && m[i] == '-') ++i;
      if (digits(false) == 0) return ends;
      // %.1f takes 3.1 but not 3.14, since all digits after the point are counted and 2 is not 1;
      // %.0f takes no point, and a plain %f wants 6 decimals.
      const int decimals = precision < 0 ? 6 : precision;
      if (decimals > 0) {
        if (i >= m.size() || m[i] != '.') return ends;
        ++i;
        if (digits(false) != static_cast<std::size_t>(decimals)) return ends;
      }
      ends.push_back(i);
      return ends;
    }
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      // A general number: an optional sign, digits with an optional fraction, and an
      // optional exponent. Every shorter reading is tried too, for what follows it.
      if (i < m.size() && m[i] == '-') ++i;
      const std::size_t whole = digits(false);
      if (whole == 0) return ends;
      ends.push_back(i);
      if (i < m.size() && m[i] == '.') {
        ++i;
        if (digits(false) > 0) ends.push_back(i);
      }
      if (i + 1 < m.size() && (m[i] == 'e' || m[i] == 'E') &&
          (m[i + 1] == '+' || m[i + 1] == '-')) {
        i += 2;
        if (digits(false) > 0) ends.push_back(i);
      }
      // For 1.5 at the start of a message the ends are found as 1, then 3, and handed back as 3,
      // 1. Under the format %g.5 the end at 3 leaves nothing for .5, so the match succeeds only
      // with the end at 1.
      return {ends.rbegin(), ends.rend()};
    }
    case 'c':
      if (i < m.size()) ends.push_back(i + 1);
      return ends;
  }
  // Any other conversion, %p say, has no ends, so a format holding one matches no message.
  return ends;
}

// Plain characters are compared in the loop; at a conversion that takes an argument, the rest of
// the format goes to a recursive call for each possible end. True needs both texts used up, so a
// message with a tail fails.
bool Match(const std::string& m, std::size_t mi, const std::string& f, std::size_t fi) {
  while (fi < f.size()) {
    if (f[fi] != '%') {
      if (mi >= m.size() || m[mi] != f[fi]) return false;
      ++mi;
      ++fi;
      continue;
    }
    if (fi + 1 < f.size() && f[fi + 1] == '%') {
      if (mi >= m.size() || m[mi] != '%') return false;
      ++mi;
      fi += 2;
      continue;
    }
    // A conversion: flags and width, precision, length, then its character.
    std::size_t j = fi + 1;
    // Flags and width are skipped, not enforced: %03d takes 7 as well as 007.
    while (j < f.size() && std::string("-+ #0123456789").find(f[j]) != std::string::npos &&
           f[j] != '.')
      ++j;
    int precision = -1;
    if (j < f.size() && f[j] == '.') {
      precision = 0;
      for (++j; j < f.size() && std::isdigit(static_cast<unsigned char>(f[j])); ++j)
        precision = precision * 10 + (f[j] - '0');
    }
    while (j < f.size() && std::string("lhzjtq").find(f[j]) != std::string::npos)
      ++j;
    if (j >= f.size()) return false;
    const char conversion = f[j];
    const std::size_t next = j + 1;
    if (conversion == '@' || conversion == 's') {
      // end runs from m.size() down to mi, so a text may be empty. Each %@ or %s may try the whole
      // rest of the message, and with several of them the attempts multiply.
      for (std::size_t end = m.size() + 1; end-- > mi;)
        if (Match(m, end, f, next)) return true;
      return false;
    }
    for (std::size_t end : NumberEnds(m, mi, conversion, precision))
      if (Match(m, end, f, next)) return true;
    return false;
  }
  return mi == m.size();
}

}  // namespace

bool InForm(const std::string& message, const std::string& format) {
  return Match(message, 0, format, 0);
}

std::vector<std::string> LogForms::FormatsIn(const std::string& source) {
  const std::string s = WithoutComments(source);
  std::vector<std::string> formats;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') {
      ReadLiteral(s, i);  // a string is no call
      continue;
    }
    if (s[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(s[i - 1])))) {
      // A character, '"' say.
      for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\') ++i;
      continue;
    }
    if (!IsIdentifierChar(s[i])) continue;
    // Whole identifiers are taken, so NSLog and LogForms are passed over; i is then left on the
    // last character because the loop steps once more.
    std::size_t end = i;
    while (end < s.size() && IsIdentifierChar(s[end]))
      ++end;
    const bool log = s.compare(i, end - i, "Log") == 0;
    i = end - 1;
    if (!log) continue;
    std::size_t open = end;
    while (open < s.size() && std::isspace(static_cast<unsigned char>(s[open])))
      ++open;
    if (open >= s.size() || s[open] != '(') continue;
    // The first argument: its string literals, those written side by side joined into
    // one, those apart (the two sides of a choice) taken one by one.
    std::string current;
    bool inLiteral = false;
    // Log(ok ? "on" : "off", n) gives two formats: the colon closes the first, and the comma
    // closes the second and, at depth 0, ends the argument. A comma inside nested parentheses has
    // a greater depth and does not end it.
    int depth = 0;
    for (i = open + 1; i < s.size(); ++i) {
      const char c = s[i];
      if (c == '"') {
        current += ReadLiteral(s, i);
        inLiteral = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (inLiteral) {
        formats.push_back(current);
        current.clear();
        inLiteral = false;
      }
      if (c == '(') ++depth;
      if (c == ')' && depth-- == 0) break;
      if (c == ',' && depth == 0) break;
    }
    if (inLiteral) formats.push_back(current);
  }
  return formats;
}

LogForms::LogForms(std::vector<std::string> formats) : formats_(std::move(formats)) {}

LogForms LogForms::FromSources(const std::filesystem::path& folder) {
  std::vector<std::string> formats;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // A folder that cannot be opened gives an empty list, and an error on the way ends the walk with
  // the files found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const auto ext = it->path().extension();
    if (ext == ".cpp" || ext == ".h") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (auto& f : FormatsIn(text.str()))
      formats.push_back(std::move(f));
  }
  return LogForms(std::move(formats));
}

const LogForms& LogForms::Program() {
  // Read on the first call and kept until exit, so the reference an oracle stores stays valid.
  static const LogForms forms = FromSources(std::filesystem::path(MIRELO_SOURCE_DIR) / "src");
  return forms;
}

bool LogForms::matches(const std::string& message) const {
  for (const auto& f : formats_)
    if (InForm(message, f)) return true;
  return false;
}

}  // namespace check
