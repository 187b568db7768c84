// The record's promises on both platforms, through each one's twin of the
// plan and record files (run under wine for Windows): an entry on a line of
// its own, a record cut anywhere still a plan, entries that follow the path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/record_files.h"

namespace kz417 {
namespace {

using testing::contentsOf;
using testing::definitionOf;
using testing::planOf;
using testing::Scratch;
using testing::write;

std::unique_ptr<RecordFile> openRecord(const std::string& path) { return testing::openRecord(path, "COM3"); }

const DownloadOutcome sent{DownloadOutcome::Kind::SentNotConfirmed, {}};
const std::string goodComment = "# 2026-12-25T11:02:20+01:00  COM3  good\n";

TEST(RecordFile, AnEntryStartsOnALineOfItsOwn) {
  const struct {
    const char* name;
    std::string before;
    std::string kept;  // what stands before the new entry afterwards
    std::vector<std::string> plan;
  } cases[] = {
      // Notepad saves the last line without its line end.
      {"a definition without a line end", "3 INBOD 1\r\n" + goodComment + "5 SDDBT 3",
       "3 INBOD 1\r\n" + goodComment + "5 SDDBT 3\n", {"3 INBOD 1", "5 SDDBT 3", "4 IIMTW 2"}},
      {"a comment without a line end", "3 INBOD 1\n# checked", "3 INBOD 1\n# checked\n", {"3 INBOD 1", "4 IIMTW 2"}},
      {"CR LF", "3 INBOD 1\r\n", "3 INBOD 1\r\n", {"3 INBOD 1", "4 IIMTW 2"}},
      {"CR alone", "3 INBOD 1\r", "3 INBOD 1\r", {"3 INBOD 1", "4 IIMTW 2"}},
      {"empty", "", "", {"4 IIMTW 2"}},
      // A definition cut short would make the record no plan at all.
      {"a line no plan can read", "3 INBOD 1\n" + goodComment + "4 IIM",
       "3 INBOD 1\n" + goodComment + "# 4 IIM   (a line cut short, kept as a comment)\n", {"3 INBOD 1", "4 IIMTW 2"}},
      // A laptop that lost power mid-append: the file's length written, its
      // last block zeros. They are nothing written, and go.
      {"a last block of NUL bytes", "3 INBOD 1\n" + goodComment + std::string(4096, '\0'),
       "3 INBOD 1\n" + goodComment, {"3 INBOD 1", "4 IIMTW 2"}},
      {"NUL bytes behind a line cut short", "3 INBOD 1\n" + goodComment + "4 IIM" + std::string(3000, '\0'),
       "3 INBOD 1\n" + goodComment + "# 4 IIM   (a line cut short, kept as a comment)\n", {"3 INBOD 1", "4 IIMTW 2"}},
      {"more NUL bytes than a last line is looked for in", "3 INBOD 1\r\n" + std::string(40000, '\0'),
       "3 INBOD 1\r\n", {"3 INBOD 1", "4 IIMTW 2"}},
      {"nothing but NUL bytes", std::string(4096, '\0'), "", {"4 IIMTW 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string path = scratch.file("rec.txt");
    write(path, c.before);
    openRecord(path)->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
    const std::string text = contentsOf(path);
    EXPECT_EQ(text.substr(0, c.kept.size()), c.kept);
    EXPECT_TRUE(text.substr(c.kept.size()).starts_with("4 IIMTW 2\n# ")) << text;
    EXPECT_EQ(planOf(path), c.plan);
  }
}

// Notepad's "Unicode" is UTF-16: an entry in UTF-8 behind it would leave a
// file that neither Notepad nor a plan reads. Refused before anything is
// sent, the file as it was.
TEST(RecordFile, OneInUtf16IsRefusedAndLeftAsItWas) {
  const std::string entry = "3 INBOD 1\r\n# 2026-12-25T11:02:20+01:00  COM3  good\r\n";
  std::string littleEndian;
  std::string bigEndian;
  for (char c : entry) {
    littleEndian += {c, '\0'};
    bigEndian += {'\0', c};
  }
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"with Notepad's byte-order mark", "\xFF\xFE" + littleEndian},
      {"big-endian, with its mark", "\xFE\xFF" + bigEndian},
      {"without a mark", littleEndian},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string path = scratch.file("rec.txt");
    write(path, c.text);
    auto opened = RecordFile::open(path, CommandLine{});
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_EQ(std::get<std::string>(opened),
              "cannot append to the record " + path +
                  ": the file is in UTF-16 (Notepad calls it \"Unicode\"): save it as UTF-8 or ANSI and give it again");
    EXPECT_EQ(contentsOf(path), c.text);
  }
  // UTF-8 with Notepad's byte-order mark is a record as any other.
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  write(path, "\xEF\xBB\xBF" + entry);
  openRecord(path)->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 1", "4 IIMTW 2"}));
}

// A laptop that dies while an entry is written leaves any part of it.
// Whatever part, one more entry appended by the tool leaves a record that
// reads as a plan holding every entry that was whole.
TEST(RecordFile, ARecordCutAnywhereInItsLastEntryStaysAPlan) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  const std::string whole = "3 INBOD 1\n" + goodComment;
  const std::string last = "10 IIMTW 207\n# 2026-12-25T11:04:00+01:00  COM3  sent, not confirmed\n";
  for (const char* next : {"10 SDDBT 3", "5 SDDBT 3"}) {
    for (std::size_t cut = 0; cut <= last.size(); ++cut) {
      SCOPED_TRACE(std::string(next) + ", cut after " + std::to_string(cut) + " bytes");
      write(path, whole + last.substr(0, cut));
      openRecord(path)->recordDownload(definitionOf(next), 1, sent);
      const std::vector<std::string> plan = planOf(path);
      ASSERT_FALSE(plan.empty());
      ASSERT_FALSE(plan.front().starts_with("record:")) << plan.front() << "\n" << contentsOf(path);
      EXPECT_EQ(plan.front(), "3 INBOD 1");
      EXPECT_EQ(plan.back(), next);
      // The cut entry, where it was whole.
      if (cut == last.size() && std::string(next) != "10 SDDBT 3") {
        EXPECT_EQ(plan, (std::vector<std::string>{"3 INBOD 1", "10 IIMTW 207", next}));
      }
    }
  }
}

// Editors save by writing a new file and putting it in place of the old
// one, which they keep as a backup or drop: the entries follow the name,
// and the open record stands in no editor's way.
TEST(RecordFile, EntriesFollowThePathAfterAnEditorSaved) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  auto record = openRecord(path);
  record->recordDownload(definitionOf("3 INBOD 1"), 1, sent);

  const std::string saved = scratch.file("rec.tmp");
  write(saved, contentsOf(path) + "# checked by the skipper\r\n");
  std::filesystem::rename(path, scratch.file("rec.bak"));
  std::filesystem::rename(saved, path);
  record->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
  EXPECT_NE(contentsOf(path).find("# checked by the skipper\r\n4 IIMTW 2\n"), std::string::npos) << contentsOf(path);
  EXPECT_EQ(planOf(path), (std::vector<std::string>{"3 INBOD 1", "4 IIMTW 2"}));
  EXPECT_EQ(planOf(scratch.file("rec.bak")), (std::vector<std::string>{"3 INBOD 1"}));
}

}  // namespace
}  // namespace kz417
