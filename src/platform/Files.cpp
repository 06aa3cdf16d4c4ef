/*
 * Turns paths into file URLs and back, byte by byte. The writer escapes each byte that KeptInURL
 * rejects, and the reader decodes escapes with HexValue. A '?' or '#' in a path must be escaped,
 * because the reader ends the path at a bare one.
 */
#include "platform/Files.h"

#include <cctype>
#include <string_view>

namespace {

// Characters a path keeps as they are in a file URL.
bool KeptInURL(unsigned char c) {
  return std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                                std::string_view::npos;
}

// Gives -1 for a character that is no hex digit, which makes the reader reject the whole URL.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string NSURLFileURLWithPath(const std::string& path, bool isDirectory) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned, so bytes from 0x80 up are valid for isalnum and index kHex within 0 to 15; a space,
  // 0x20, becomes %20.
  for (unsigned char c : path) {
    if (KeptInURL(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  if (isDirectory && (url.size() == 7 || url.back() != '/')) url += '/';
  return url;
}

std::optional<std::string> NSURLPathOfFileURL(const std::string& url) {
  const std::string_view scheme = "file:";
  if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  std::string_view rest = std::string_view(url).substr(scheme.size());
  // "file://host/path": the host (empty or "localhost" on this machine) is not part of
  // the path.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c == '%') {
      // Both digits must lie inside the text, so a cut-off %2 at the end fails.
      int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
      int lo = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c <= ' ' || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
               c == '`' || c == '{' || c == '|' || c == '}') {
      return std::nullopt;
    } else if (c == '?' || c == '#') {
      break;  // a query or fragment is not part of the path
    } else {
      path += static_cast<char>(c);
    }
  }
  return path;
}
