// tools/build-report on small build logs: the steps' times, their sum, the slowest
// first, a step built twice counted at its latest run, and the errors it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

struct Report {
  int status = -1;
  std::string output;  // standard output and standard error together
};

Report RunReport(const std::string& buildDir) {
  std::string command = MIRELO_SOURCE_DIR;
  command += "/tools/build-report '" + buildDir + "' 2>&1";
  Report r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe))
    r.output += buffer;
  int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(BuildReport, ListsTheStepsSlowestFirstWithTheirSum) {
  TempDir dir;
  // Start and end in milliseconds, as Ninja writes them; a.o was built twice, and its
  // latest run (0.5 s) is the one that counts.
  dir.write(".ninja_log",
            "# ninja log v5\n"
            "0\t4000\t0\ta.o\th1\n"
            "0\t1500\t0\tb.o\th2\n"
            "10\t2510\t0\tc.o\th3\n"
            "0\t500\t0\ta.o\th4\n");
  Report r = RunReport(dir.path().string());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("3 steps, 4.5 s of wall time"), std::string::npos) << r.output;
  const auto c = r.output.find("2.50 s  c.o");
  const auto b = r.output.find("1.50 s  b.o");
  const auto a = r.output.find("0.50 s  a.o");
  ASSERT_NE(c, std::string::npos) << r.output;
  ASSERT_NE(b, std::string::npos) << r.output;
  ASSERT_NE(a, std::string::npos) << r.output;
  EXPECT_LT(c, b);
  EXPECT_LT(b, a);
  EXPECT_EQ(r.output.find("4.00 s"), std::string::npos) << "the earlier run of a.o counted";
}

TEST(BuildReport, ShowsFifteenStepsAtMost) {
  TempDir dir;
  std::string log = "# ninja log v5\n";
  for (int i = 1; i <= 16; ++i)
    log += "0\t" + std::to_string(i * 100) + "\t0\tunit" + std::to_string(i) + ".o\th\n";
  dir.write(".ninja_log", log);
  Report r = RunReport(dir.path().string());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("unit2.o"), std::string::npos) << r.output;  // the 15th slowest
  EXPECT_EQ(r.output.find("unit1.o"), std::string::npos) << r.output;  // the 16th
}

TEST(BuildReport, RefusesAFolderWithoutALogAndAFileThatIsNotOne) {
  TempDir empty;
  Report none = RunReport(empty.path().string());
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.output.find("no " + (empty.path() / ".ninja_log").string()), std::string::npos)
      << none.output;

  TempDir other;
  other.write(".ninja_log", "something else\n");
  Report wrong = RunReport(other.path().string());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.output.find("not a ninja log"), std::string::npos) << wrong.output;
}

}  // namespace
