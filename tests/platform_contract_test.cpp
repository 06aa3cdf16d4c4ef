// The platform's contract, checked on the sources and on the linked simulator: the
// program includes nothing but the standard library, the platform and its own headers;
// the backends include nothing of the program; every function the platform declares
// and a backend defines is in the reference list (backends/PlatformReferences.cpp),
// which this test links against the simulator without the program; the machine runs
// whatever entry it is handed and registers its backend for as long as it lives. Also
// the simulator's answers to the platform's newest declarations (form windows, rendered
// bitmaps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Machine.h"
#include "platform/Backend.h"
#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "platform/Image.h"
#include "platform/Process.h"
#include "platform/Strings.h"
#include "platform/View.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::ReadText;

namespace {

const fs::path kRoot = MIRELO_SOURCE_DIR;

// ---- reading sources

// The text without comments; with `blankLiterals`, string and character literals keep
// their quotes and lose their contents. Line breaks stay where they were.
std::string WithoutComments(const std::string& text, bool blankLiterals) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n')
        ++i;
      if (i < text.size()) out += '\n';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
        if (text[i] == '\n') out += '\n';
      ++i;
      out += ' ';
    } else if (c == '"' || c == '\'') {
      out += c;
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (text[i] == '\\') {
          if (!blankLiterals) out += text[i];
          ++i;
        }
        if (!blankLiterals && i < text.size()) out += text[i];
      }
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

struct Include {
  std::string name;
  bool angled = false;
};

std::vector<Include> IncludesOf(const std::string& text) {
  std::vector<Include> out;
  std::string clean = WithoutComments(text, false);
  std::size_t start = 0;
  while (start < clean.size()) {
    std::size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string line = clean.substr(start, end - start);
    start = end + 1;
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
    p = line.find_first_of("<\"", p + 7);
    if (p == std::string::npos) continue;
    char close = line[p] == '<' ? '>' : '"';
    std::size_t q = line.find(close, p + 1);
    if (q == std::string::npos) continue;
    out.push_back({line.substr(p + 1, q - p - 1), line[p] == '<'});
  }
  return out;
}

bool IsSource(const fs::path& p) {
  return p.extension() == ".h" || p.extension() == ".cpp";
}

std::vector<fs::path> SourcesUnder(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && IsSource(e.path())) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// ---- what the program may include

const std::set<std::string>& StandardHeaders() {
  static const std::set<std::string> headers = [] {
    std::istringstream names(
        "algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat "
        "charconv chrono cinttypes climits clocale cmath compare complex concepts "
        "condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib "
        "cstring ctime cuchar cwchar cwctype deque exception execution filesystem format "
        "forward_list fstream functional future initializer_list iomanip ios iosfwd iostream "
        "istream iterator latch limits list locale map memory memory_resource mutex new "
        "numbers numeric optional ostream queue random ranges ratio regex scoped_allocator "
        "semaphore set shared_mutex source_location span sstream stack stdexcept stop_token "
        "streambuf string string_view syncstream system_error thread tuple type_traits "
        "typeindex typeinfo unordered_map unordered_set utility valarray variant vector "
        "version");
    std::set<std::string> out;
    for (std::string name; names >> name;)
      out.insert(name);
    return out;
  }();
  return headers;
}

// Why a file of src/ (a path from the repository's root) may not include something;
// empty when it may. `exists` tells whether a path from src/ names a file there.
std::string IncludeProblem(const std::string& file, const Include& include,
                           const std::function<bool(const std::string&)>& exists) {
  if (include.angled) {
    if (StandardHeaders().count(include.name)) return "";
    return "not a header of the C++ standard library";
  }
  const bool platform = file.rfind("src/platform/", 0) == 0;
  if (platform && include.name.rfind("platform/", 0) != 0)
    return "the platform includes only its own headers";
  if (!exists(include.name)) return "not a header of src/ (paths are written from src/)";
  return "";
}

// Why a file of a backend may not include something: nothing of the program.
std::string BackendIncludeProblem(const Include& include,
                                  const std::function<bool(const std::string&)>& existsInSrc) {
  if (include.angled || include.name.rfind("platform/", 0) == 0) return "";
  if (existsInSrc(include.name)) return "a header of the program";
  return "";
}

bool ExistsInSrc(const std::string& path) {
  return fs::is_regular_file(kRoot / "src" / path);
}

// ---- declarations and definitions

struct Declaration {
  std::string name;      // qualified: "NSTask::launch", "NSTask::~NSTask", "DispatchMainAfter"
  bool defined = false;  // has a body, or is defaulted
  bool pure = false;     // pure virtual or deleted: nothing to define
};

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\n\r");
  return s.substr(a, b - a + 1);
}

bool StartsWithWord(const std::string& s, const std::string& word) {
  return s.rfind(word, 0) == 0 &&
         (s.size() == word.size() ||
          !(std::isalnum(static_cast<unsigned char>(s[word.size()])) || s[word.size()] == '_'));
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The name a class, struct or namespace head gives its scope; none for other heads.
std::optional<std::string> ScopeName(std::string head) {
  head = Trim(head);
  if (StartsWithWord(head, "template")) {
    int depth = 0;
    std::size_t i = head.find('<');
    for (; i < head.size(); ++i) {
      if (head[i] == '<') ++depth;
      if (head[i] == '>' && --depth == 0) break;
    }
    head = Trim(head.substr(std::min(i + 1, head.size())));
  }
  for (const char* keyword : {"class", "struct", "union", "namespace"}) {
    if (!StartsWithWord(head, keyword)) continue;
    std::size_t i = std::string(keyword).size();
    while (i < head.size() && !IsNameChar(head[i]))
      ++i;
    std::size_t j = i;
    while (j < head.size() && IsNameChar(head[j]))
      ++j;
    return head.substr(i, j - i);
  }
  return std::nullopt;
}

// Where the word "operator" starts in a statement, if it names an operator.
std::size_t OperatorAt(const std::string& statement) {
  for (std::size_t at = statement.find("operator"); at != std::string::npos;
       at = statement.find("operator", at + 1)) {
    std::size_t after = at + 8;
    if ((at == 0 || !IsNameChar(statement[at - 1])) &&
        (after < statement.size() && !IsNameChar(statement[after])))
      return at;
  }
  return std::string::npos;
}

// A function declared or defined by one statement, if it is one.
std::optional<Declaration> FunctionOf(std::string statement, std::string scope, bool block) {
  statement = Trim(statement);
  if (StartsWithWord(statement, "friend")) {
    statement = Trim(statement.substr(6));
    scope.clear();  // a friend is a function of the enclosing namespace
  }
  for (const char* skip : {"using", "typedef", "static_assert", "template", "enum"})
    if (StartsWithWord(statement, skip)) return std::nullopt;
  std::size_t open = std::string::npos, begin = std::string::npos;
  if (std::size_t op = OperatorAt(statement); op != std::string::npos) {
    open = statement.find('(', op + 9);
    begin = op;
  } else {
    // The parameter list: the first parenthesis outside template arguments. An `=`
    // before it makes the statement a variable.
    int angle = 0;
    for (std::size_t i = 0; i < statement.size() && open == std::string::npos; ++i) {
      char c = statement[i];
      if (c == '<') ++angle;
      if (c == '>') --angle;
      if (c == '=' && angle == 0) return std::nullopt;
      if (c == '(' && angle == 0) open = i;
    }
    begin = open;
  }
  if (open == std::string::npos) return std::nullopt;
  std::size_t end = open;
  while (end > 0 && statement[end - 1] == ' ')
    --end;
  while (begin > 0 && (IsNameChar(statement[begin - 1]) || statement[begin - 1] == ':' ||
                       statement[begin - 1] == '~'))
    --begin;
  std::string name = statement.substr(begin, end - begin);
  if (name.empty() || name.find('(') != std::string::npos) return std::nullopt;
  int depth = 0;
  std::size_t close = open;
  for (; close < statement.size(); ++close) {
    if (statement[close] == '(') ++depth;
    if (statement[close] == ')' && --depth == 0) break;
  }
  std::string tail = statement.substr(std::min(close + 1, statement.size()));
  tail.erase(std::remove(tail.begin(), tail.end(), ' '), tail.end());
  Declaration d;
  d.name = scope.empty() ? name : scope + "::" + name;
  d.pure = tail.find("=0") != std::string::npos || tail.find("=delete") != std::string::npos;
  d.defined = block || tail.find("=default") != std::string::npos;
  return d;
}

// The functions a header or source file declares or defines, outside function bodies,
// initialisers and enums; members named with their classes.
std::vector<Declaration> Declarations(const std::string& source) {
  std::string text = WithoutComments(source, true);
  // Preprocessor lines say nothing here.
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (Trim(line).rfind('#', 0) != 0) kept += line;
    kept += '\n';
    start = end + 1;
  }
  struct Scope {
    bool skip;
    std::string name;
  };
  std::vector<Scope> scopes{{false, ""}};
  std::vector<Declaration> out;
  std::string statement;
  bool block = false;  // the statement has had a braced part (a body, an initialiser)
  auto qualifier = [&] {
    std::string q;
    for (const auto& s : scopes)
      if (!s.name.empty()) q += (q.empty() ? "" : "::") + s.name;
    return q;
  };
  auto finish = [&] {
    if (auto d = FunctionOf(statement, qualifier(), block)) out.push_back(*d);
    statement.clear();
    block = false;
  };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    char c = kept[i];
    if (scopes.back().skip) {
      if (c == '{') scopes.push_back({true, ""});
      if (c != '}') continue;
      scopes.pop_back();
      if (scopes.back().skip) continue;
      // After a braced part: initialisers go on with ',' or '{', a ';' ends the
      // statement as usual, and anything else begins the next statement.
      std::size_t next = kept.find_first_not_of(" \t\n\r", i + 1);
      char after = next == std::string::npos ? '\0' : kept[next];
      if (after != ',' && after != '{' && after != ';') finish();
      continue;
    }
    if (c == '{') {
      auto name = block ? std::nullopt : ScopeName(statement);
      // Anonymous namespaces hold a file's own helpers: none of them is the platform's.
      if (name && !name->empty() && statement.find('(') == std::string::npos) {
        scopes.push_back({false, *name});
        statement.clear();
      } else {
        scopes.push_back({true, ""});
        block = true;
      }
    } else if (c == '}') {
      if (scopes.size() > 1) scopes.pop_back();
      statement.clear();
      block = false;
    } else if (c == ';') {
      finish();
    } else if (c == ':' && (i + 1 == kept.size() || kept[i + 1] != ':') &&
               (i == 0 || kept[i - 1] != ':') &&
               (Trim(statement) == "public" || Trim(statement) == "private" ||
                Trim(statement) == "protected")) {
      statement.clear();
    } else {
      statement += c;
    }
  }
  return out;
}

// Declared in a header without a definition there: someone must define it.
std::multiset<std::string> Undefined(const std::vector<Declaration>& declarations) {
  std::multiset<std::string> out;
  for (const auto& d : declarations)
    if (!d.defined && !d.pure) out.insert(d.name);
  return out;
}

// Defined in a source file, at file scope.
std::multiset<std::string> Defined(const std::vector<Declaration>& declarations) {
  std::multiset<std::string> out;
  for (const auto& d : declarations)
    if (d.defined) out.insert(d.name);
  return out;
}

// How many times the reference list takes a function's address ("&Name") or, for a
// constructor or destructor, makes an object of its class ("Construct<Class>").
std::size_t References(const std::string& list, const std::string& name) {
  std::string pattern = "&" + name;
  auto colons = name.rfind("::");
  if (colons != std::string::npos) {
    std::string cls = name.substr(0, colons), member = name.substr(colons + 2);
    std::string last = cls.substr(cls.rfind("::") == std::string::npos ? 0 : cls.rfind("::") + 2);
    if (member == last || member == "~" + last) pattern = "Construct<" + cls + ">";
  }
  std::size_t count = 0;
  for (std::size_t at = list.find(pattern); at != std::string::npos;
       at = list.find(pattern, at + 1)) {
    std::size_t after = at + pattern.size();
    if (after < list.size() && IsNameChar(list[after])) continue;
    if (at > 0 && (IsNameChar(list[at - 1]) || list[at - 1] == ':')) continue;
    ++count;
  }
  return count;
}

// The program's own entry is declared by the platform and defined by the program.
const std::set<std::string> kDefinedByTheProgram = {"ProgramMain"};

// ---- a program for the machine

std::vector<std::string> gEntryArguments;

int EntryThatExits(int argc, char** argv) {
  gEntryArguments.assign(argv, argv + argc);
  ExitProcess(3);
}

// Writes to its standard output over two seconds: a line in three pieces, a flush, then
// two lines and a last one without a line break as it exits.
int EntryThatTalks(int, char**) {
  WriteStandardOutput("half ");
  DispatchMainAfter(1, [] { WriteStandardOutput("a line\nand more"); });
  DispatchMainAfter(1.5, [] { FlushStandardOutput(); });
  DispatchMainAfter(2, [] {
    WriteStandardOutput("\n\nlast");
    ExitProcess(0);
  });
  return 0;
}

}  // namespace

// ---- includes

TEST(SourceRules, IncludeRulesTellWhatTheProgramMayInclude) {
  auto exists = [](const std::string& p) {
    return p == "platform/Events.h" || p == "app/AppDelegate.h";
  };
  struct Case {
    std::string file;
    Include include;
    bool allowed;
  };
  const Case cases[] = {
      {"src/app/Launch.cpp", {"vector", true}, true},
      {"src/app/Launch.cpp", {"cstdio", true}, true},
      {"src/app/Launch.cpp", {"platform/Events.h", false}, true},
      {"src/app/Launch.cpp", {"app/AppDelegate.h", false}, true},
      {"src/platform/View.cpp", {"platform/Events.h", false}, true},
      {"src/app/Launch.cpp", {"world/World.h", false}, false},
      {"src/app/Launch.cpp", {"cairo.h", true}, false},
      {"src/app/Launch.cpp", {"nlohmann/json.hpp", true}, false},
      {"src/app/Launch.cpp", {"unistd.h", true}, false},
      {"src/app/Launch.cpp", {"stdio.h", true}, false},
      {"src/app/Launch.cpp", {"AppDelegate.h", false}, false},
      {"src/platform/View.cpp", {"app/AppDelegate.h", false}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IncludeProblem(c.file, c.include, exists).empty(), c.allowed)
        << c.file << " including " << c.include.name;
  EXPECT_EQ(BackendIncludeProblem({"app/AppDelegate.h", false}, exists), "a header of the program");
  EXPECT_EQ(BackendIncludeProblem({"platform/Events.h", false}, exists), "");
  EXPECT_EQ(BackendIncludeProblem({"world/World.h", false}, exists), "");
  EXPECT_EQ(BackendIncludeProblem({"cairo.h", true}, exists), "");
}

TEST(SourceRules, IncludesAreReadOutsideComments) {
  auto includes = IncludesOf(
      "#include <vector>\n"
      "  #  include \"platform/Events.h\"  // the events\n"
      "// #include \"world/World.h\"\n"
      "/* #include <cairo.h>\n"
      "#include <png.h> */\n"
      "#define X \"#include <cairo.h>\"\n");
  ASSERT_EQ(includes.size(), 2u);
  EXPECT_EQ(includes[0].name, "vector");
  EXPECT_TRUE(includes[0].angled);
  EXPECT_EQ(includes[1].name, "platform/Events.h");
  EXPECT_FALSE(includes[1].angled);
}

TEST(SourceRules, TheProgramIncludesOnlyTheStandardLibraryThePlatformAndItself) {
  std::vector<std::string> problems;
  for (const auto& path : SourcesUnder(kRoot / "src")) {
    std::string file = fs::relative(path, kRoot).generic_string();
    for (const auto& include : IncludesOf(ReadText(path))) {
      std::string problem = IncludeProblem(file, include, ExistsInSrc);
      if (!problem.empty()) problems.push_back(file + ": " + include.name + ": " + problem);
    }
  }
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(SourceRules, TheBackendsIncludeNothingOfTheProgram) {
  std::vector<std::string> problems;
  for (const char* dir : {"sim", "backends"})
    for (const auto& path : SourcesUnder(kRoot / dir))
      for (const auto& include : IncludesOf(ReadText(path))) {
        std::string problem = BackendIncludeProblem(include, ExistsInSrc);
        if (!problem.empty())
          problems.push_back(fs::relative(path, kRoot).generic_string() + ": " + include.name +
                             ": " + problem);
      }
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// ---- declarations

TEST(PlatformContract, DeclarationsAreReadAsTheCompilerWouldSeeThem) {
  const std::string header = R"(
    class Shape : public std::enable_shared_from_this<Shape> {
     public:
      Shape();
      explicit Shape(CGRect frame = CGRect()) : frame_(frame), name_{"x"} {}
      virtual ~Shape() = default;
      Shape(const Shape&) = delete;
      static std::shared_ptr<Shape> make(std::function<void(int)> f);  // made by the backend
      void draw() const;
      void draw(int times) const;
      virtual void fill() = 0;
      CGRect frame() const { return frame_; }
      friend bool operator==(const Shape&, const Shape&) = default;
      struct State;
     private:
      std::function<void(const Shape&)> observer_;
      CGColor color_ = CGColor::black();
      CGPoint anchor_{0.5, 0.5};
    };
    /* void Commented(); */
    enum : int { kOne = f(1) };
    using Block = std::function<void()>;
    inline const std::string kName = "Name(";
    constexpr int Twice(int x) { return 2 * x; }
    [[noreturn]] void Stop(int status);
    extern "C" int Entry(int argc, char** argv);
    bool operator<(const Shape&, const Shape&);
  )";
  EXPECT_EQ(Undefined(Declarations(header)),
            (std::multiset<std::string>{"Shape::Shape", "Shape::make", "Shape::draw", "Shape::draw",
                                        "Stop", "Entry", "operator<"}));

  const std::string source = R"(
    #include "Shape.h"
    namespace {
    int Helper() { return 1; }
    }
    Shape::Shape() : color_(CGColor::white(1)) {}
    Shape::State::~State() = default;
    void Shape::draw() const {
      if (true) { Stop(1); }
    }
    bool operator<(const Shape& a, const Shape& b) {
      return a.frame().origin.x < b.frame().origin.x;
    }
  )";
  EXPECT_EQ(Defined(Declarations(source)),
            (std::multiset<std::string>{"Shape::Shape", "Shape::draw", "operator<",
                                        "Shape::State::~State"}));
}

TEST(PlatformContract, TheReferenceListCountsAddressesAndConstructions) {
  const std::string list = R"(
    Keep(&DispatchMainAsync);
    Keep(static_cast<void (*)(double, std::function<void()>)>(&DispatchMainAfter));
    Keep(static_cast<void (*)(double, const std::shared_ptr<DispatchWorkItem>&)>(&DispatchMainAfter));
    Keep(&NSTask::launch);
    Construct<NSTask>();
  )";
  EXPECT_EQ(References(list, "DispatchMainAsync"), 1u);
  EXPECT_EQ(References(list, "DispatchMainAfter"), 2u);
  EXPECT_EQ(References(list, "DispatchMain"), 0u);
  EXPECT_EQ(References(list, "NSTask::launch"), 1u);
  EXPECT_EQ(References(list, "launch"), 0u);
  EXPECT_EQ(References(list, "NSTask::NSTask"), 1u);
  EXPECT_EQ(References(list, "NSTask::~NSTask"), 1u);
  EXPECT_EQ(References(list, "NSTask::waitUntilExit"), 0u);
}

// Each function the platform declares and leaves to a backend is referenced as often as
// it is declared (once per overload), so the link of the list with each backend proves
// that backend defines it.
TEST(PlatformContract, EveryFunctionLeftToTheBackendsIsInTheReferenceList) {
  std::multiset<std::string> declared, shared;
  for (const auto& path : SourcesUnder(kRoot / "src/platform")) {
    auto found = Declarations(ReadText(path));
    if (path.extension() == ".h") {
      auto undefined = Undefined(found);
      declared.insert(undefined.begin(), undefined.end());
    } else {
      auto defined = Defined(found);
      shared.insert(defined.begin(), defined.end());
    }
  }
  ASSERT_GT(declared.size(), 100u) << "the platform's headers were not read";
  const std::string list = ReadText(kRoot / "backends/PlatformReferences.cpp");
  std::vector<std::string> missing;
  for (auto it = declared.begin(); it != declared.end(); it = declared.upper_bound(*it)) {
    if (kDefinedByTheProgram.count(*it)) continue;
    std::size_t needed = declared.count(*it) - std::min(declared.count(*it), shared.count(*it));
    if (References(list, *it) < needed) missing.push_back(*it);
  }
  std::string names;
  for (const auto& name : missing)
    names += "\n  " + name;
  EXPECT_TRUE(missing.empty()) << "add to backends/PlatformReferences.cpp:" << names;
}

// ---- the machine and its backend

TEST(PlatformContract, TheMachineRunsTheEntryItIsHanded) {
  EXPECT_THROW({ sim::Machine m{sim::Machine::Options{}}; }, std::invalid_argument);

  gEntryArguments.clear();
  sim::Machine m(sim::Machine::Options::running(&EntryThatExits));
  m.launch({"--dock-settings"});
  ASSERT_EQ(gEntryArguments.size(), 2u);
  EXPECT_EQ(gEntryArguments[1], "--dock-settings");
  EXPECT_TRUE(m.exited());
  EXPECT_EQ(m.exitStatus(), 3);
  EXPECT_TRUE(m.transcript().contains("Mirelo exited with status 3"));
}

TEST(PlatformContract, AMachineRegistersItsBackendForItsLife) {
  ASSERT_EQ(RegisteredPlatformBackend(), nullptr);
  // Without a backend, labels are plain data: their text has no size.
  EXPECT_EQ(NSTextField::labelWithString("Mirelo")->frame().size, (CGSize{4, 0}));
  {
    sim::Machine m(sim::Machine::Options::running(&EntryThatExits));
    EXPECT_NE(RegisteredPlatformBackend(), nullptr);
    CGSize measured = NSTextField::labelWithString("Mirelo")->frame().size;
    EXPECT_GT(measured.width, 30);
    EXPECT_GT(measured.height, 10);
  }
  EXPECT_EQ(RegisteredPlatformBackend(), nullptr);
}

// ---- the simulator's answers to the newest declarations

TEST(SimImages, RenderedBitmapsScaleTheImageUpright) {
  sim::Machine m(sim::Machine::Options::running(&EntryThatExits));
  auto bitmap = std::make_shared<NSBitmapImageRep>(2, 2, 4, true);
  const CGColor colours[4] = {CGColor::rgb(1, 0, 0), CGColor::rgb(0, 1, 0), CGColor::rgb(0, 0, 1),
                              CGColor::white(1)};
  for (int i = 0; i < 4; ++i) {
    std::uint8_t* p = bitmap->bitmapData() + (i / 2) * bitmap->bytesPerRow() + (i % 2) * 4;
    p[0] = static_cast<std::uint8_t>(colours[i].red * 255);
    p[1] = static_cast<std::uint8_t>(colours[i].green * 255);
    p[2] = static_cast<std::uint8_t>(colours[i].blue * 255);
    p[3] = 255;
  }
  auto image = NSImage::withBitmap(bitmap);
  auto big = image->renderedBitmap(40, 40);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->pixelsWide(), 40);
  EXPECT_EQ(big->pixelsHigh(), 40);
  // Each corner keeps its colour: rows still run from the top.
  EXPECT_EQ(big->colorAt(0, 0), colours[0]);
  EXPECT_EQ(big->colorAt(39, 0), colours[1]);
  EXPECT_EQ(big->colorAt(0, 39), colours[2]);
  EXPECT_EQ(big->colorAt(39, 39), colours[3]);

  auto symbol = NSImage::imageWithSystemSymbolName("trash")->renderedBitmap(29, 29);
  ASSERT_TRUE(symbol);
  int inked = 0;
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 29; ++x)
      inked += symbol->colorAt(x, y).alpha > 0.5;
  EXPECT_GT(inked, 20);

  EXPECT_EQ(image->renderedBitmap(0, 40), nullptr);
  EXPECT_EQ(image->renderedBitmap(40, -1), nullptr);
  EXPECT_EQ(NSImage(CGSize{10, 10}, std::shared_ptr<NSBitmapImageRep>()).renderedBitmap(10, 10),
            nullptr);
}

TEST(SimForms, FormWindowsComeAndGoInTheTranscript) {
  sim::Machine m(sim::Machine::Options::running(&EntryThatExits));
  m.at(0, [] {
    FormWindow window("程序坞设置", Form{});
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.show();
    EXPECT_TRUE(window.isVisible());
    window.close();
    window.close();
    EXPECT_FALSE(window.isVisible());
  });
  m.runUntil(0.1);
  auto lines = m.transcript().matching("the window “程序坞设置”");
  ASSERT_EQ(lines.size(), 2u) << m.transcript().text();
  EXPECT_NE(lines[0].find("Mirelo showed the window “程序坞设置”"), std::string::npos);
  EXPECT_NE(lines[1].find("Mirelo closed the window “程序坞设置”"), std::string::npos);
}

TEST(SimText, NumbersAreReadLeniently) {
  const double inf = HUGE_VAL;
  const std::vector<std::pair<std::string, double>> cases = {
      {"500", 500},
      {"  -3.5e2 points", -350},
      {"+7", 7},
      {"\t42", 42},
      {".5", 0.5},
      {"5.", 5},
      {"4 2", 4},
      {"1,5", 1},
      {"2e", 2},
      {"2e+", 2},
      {"2E-1x", 0.2},
      {"007", 7},
      {"-0", 0},
      // Not numbers, and the forms the lenient reading does not know.
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"e5", 0},
      {"inf", 0},
      {"-infinity", 0},
      {"nan", 0},
      {"0x1A", 0},
      // Too large for a double, and too small.
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(NSStringDoubleValue(text), value) << "\"" << text << "\"";
}

TEST(SimStandardOutput, EveryByteIsKeptAndEachLineGoesToTheTranscriptAtItsLineBreak) {
  sim::Machine m(sim::Machine::Options::running(&EntryThatTalks));
  m.launch();
  m.runUntil(1.7);
  EXPECT_EQ(m.process().standardOutput, "half a line\nand more");
  EXPECT_EQ(m.process().standardOutputFlushed, m.process().standardOutput.size());
  m.runUntil(5);
  ASSERT_TRUE(m.exited());
  EXPECT_EQ(m.process().standardOutput, "half a line\nand more\n\nlast");
  EXPECT_EQ(m.process().standardOutputFlushed, std::string("half a line\nand more").size())
      << "what was written after the flush was not flushed";
  const auto printed = m.transcript().matching("stdout:");
  EXPECT_EQ(printed, (std::vector<std::string>{"    1.000  stdout: half a line",
                                               "    2.000  stdout: and more",
                                               "    2.000  stdout: ", "    2.000  stdout: last"}));
  // The last line, without its line break, comes before the exit.
  const auto& lines = m.transcript().lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "    2.000  stdout: last");
  EXPECT_EQ(lines.back(), "    2.000  Mirelo exited with status 0");
}
