/*
 * Runs CTextFile against real files, covering reads by line and by count, seeks, writes, and the
 * conversion of system errors to HRESULTs. Each file test makes its own TestEnvironment, which
 * supplies the path and writes or reads back the raw bytes. The line tests go through
 * OpenForReading and ReadAllLines, which drain one file into a vector and compare it whole. The
 * seek and write tests open the file themselves because they need write access.
 */
#include "engine/text_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_environment.h"

namespace scrivla::engine {
namespace {

using ::testing::ElementsAre;
using testing::TestEnvironment;

CTextFile OpenForReading(const std::string& path) {
  // OpenExisting keeps a mistyped path from turning into a new, empty file that would read as
  // having no lines.
  return CTextFile(platform::File::Open(path, platform::FileAccess::Read,
                                        platform::FileShare::ReadWrite,
                                        platform::FileDisposition::OpenExisting));
}

// The same string goes into each ReadLine call, so the expected vectors hold only if a line
// replaces the previous contents and is not appended to them.
std::vector<std::string> ReadAllLines(const std::string& path) {
  CTextFile file = OpenForReading(path);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  EXPECT_FALSE(file.ReadLine(line));  // and it stays done
  return lines;
}

TEST(TextFileTest, ReadLineKeepsEveryCharacterOfTheLine) {
  TestEnvironment env;
  struct Row {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  };
  const std::string long_word(3000, 'w');  // longer than one block
  // A carriage return is dropped only together with the line feed after it, so "two\r" at the end
  // of the file keeps its own. A final line end opens no further line: "one\r\ntwo\r\n" gives two
  // lines, not a third empty one.
  const Row rows[] = {
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without CR LF", "one\r\ntwo", {"one", "two"}},
      {"bare line feeds", "one\ntwo\n", {"one", "two"}},
      {"mixed ends", "one\ntwo\r\nthree", {"one", "two", "three"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"lone CR at the end", "one\r\ntwo\r", {"one", "two\r"}},
      {"CR inside a line", "a\rb\r\n", {"a\rb"}},
      {"empty file", "", {}},
      {"a line longer than a block", long_word + "\r\nend", {long_word, "end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadAllLines(env.WriteFile("lines.txt", row.contents)), row.lines);
  }
}

TEST(TextFileTest, LineEndsSplitAcrossBlocksAreFound) {
  TestEnvironment env;
  // The CR ends the first 2048-byte block and its line feed starts the second; then a line
  // with a bare line feed right at the end of the second block.
  const std::string first(CTextFile::kBlockSize - 1, 'a');
  // The leftover line feed, 2046 letters and the closing line feed make exactly 2048 bytes, so
  // "last" begins the third block.
  const std::string second(CTextFile::kBlockSize - 2, 'b');
  const std::string path = env.WriteFile("blocks.txt", first + "\r\n" + second + "\nlast");
  EXPECT_THAT(ReadAllLines(path), ElementsAre(first, second, "last"));
}

TEST(TextFileTest, ReadHandsOutAtMostTheCharactersAsked) {
  TestEnvironment env;
  CTextFile file = OpenForReading(env.WriteFile("read.txt", "abcde"));
  std::string part;
  ASSERT_TRUE(file.Read(2, part));
  EXPECT_EQ(part, "ab");
  // Asking for ten with three left still succeeds and gives "cde". Read turns false only when
  // nothing is left, and then it empties the string as well.
  ASSERT_TRUE(file.Read(10, part));
  EXPECT_EQ(part, "cde");
  EXPECT_FALSE(file.Read(1, part));
  EXPECT_EQ(part, "");
}

TEST(TextFileTest, SeekBeforeTheStartFailsAndLeavesThePointer) {
  TestEnvironment env;
  const std::string path = env.WriteFile("short.txt", "x");
  CTextFile file(platform::File::Open(path, platform::FileAccess::ReadWrite,
                                      platform::FileShare::Read,
                                      platform::FileDisposition::OpenAlways));
  // The file holds one byte, so two back from its end would be position -1.
  EXPECT_EQ(file.Seek(-2, platform::SeekOrigin::End),
            HResultFromStatus(platform::ERROR_NEGATIVE_SEEK));
  std::string rest;
  ASSERT_TRUE(file.Read(2, rest));
  EXPECT_EQ(rest, "x");
  // The file has been read to its end here, so the second "x" shows that a seek makes later reads
  // start from the new position.
  EXPECT_EQ(file.Seek(0, platform::SeekOrigin::Begin), 0);
  ASSERT_TRUE(file.Read(2, rest));
  EXPECT_EQ(rest, "x");
}

TEST(TextFileTest, WritesGoStraightToTheFile) {
  TestEnvironment env;
  const std::string path = env.Path("written.txt");
  CTextFile file(platform::File::Open(path, platform::FileAccess::ReadWrite,
                                      platform::FileShare::Read,
                                      platform::FileDisposition::CreateAlways));
  file.Write("raw");
  // Write adds no line end and WriteLine adds CR LF, so this empty line only finishes the one that
  // "raw" began.
  file.WriteLine("");
  file.WriteLine("word");
  file.Close();
  EXPECT_EQ(TestEnvironment::ReadFile(path), "raw\r\nword\r\n");
}

TEST(TextFileTest, HResultsCarryTheSystemError) {
  EXPECT_EQ(HResultFromStatus(platform::ERROR_SUCCESS), 0);
  // The failure bit gives 0x80000000, the Win32 facility 7 gives 0x00070000, and the error code
  // 131 is 0x83. The cast is there because an HRESULT is signed.
  EXPECT_EQ(static_cast<std::uint32_t>(HResultFromStatus(platform::ERROR_NEGATIVE_SEEK)),
            0x80070083u);
}

}  // namespace
}  // namespace scrivla::engine
