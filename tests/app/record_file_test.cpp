// The record's promises on both platforms, through each one's twin of the
// plan and record files (run under wine for Windows): an entry on a line of
// its own, a record cut anywhere still a plan, entries that follow the path.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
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
      {"the only line, cut short", "3 INB", "# 3 INB   (a line cut short, kept as a comment)\n", {"4 IIMTW 2"}},
      // A whole line, even a wrong one, is the person's: kept, and refused
      // with its line by a plan.
      {"a whole line with a mistake", "3 INBOD 1\n" + goodComment + "11 GPRMC 7", "3 INBOD 1\n" + goodComment + "11 GPRMC 7\n",
       {"record:3: memory location 11 is not 1 to 10"}},
      {"a whole line without its comment's start", "# boat 2\n3 GPRMC 7", "# boat 2\n3 GPRMC 7\n", {"3 GPRMC 7", "4 IIMTW 2"}},
      // Typed in lower case, as no entry writes it: a proprietary address
      // of 5 is the person's mistake, not the start of an entry's line.
      {"a proprietary address too long, in lower case", "# boat 2\n3 pgrmz", "# boat 2\n3 pgrmz\n",
       {"record:2: address field pgrmz is not 4 characters long (one beginning with P has 4)"}},
      // An entry cut in its comment: the comment marked, the entry left out.
      {"the start of an entry's comment", "3 INBOD 1\n" + goodComment + "3 INBOD 2\n# 2026-12-24T09:1",
       "3 INBOD 1\n" + goodComment + "3 INBOD 2\n# 2026-12-24T09:1   (a line cut short, kept as a comment)\n",
       {"3 INBOD 1", "4 IIMTW 2"}},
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

// Saved as "Unicode" in Notepad while the tool runs, in place or by a
// rename: refused before each entry as at the start, the file as it was.
TEST(RecordFile, OneSavedInUtf16DuringARunIsRefusedAndLeftAsItWas) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("3 INBOD 1\r\n")) utf16 += {c, '\0'};
  for (const bool byRename : {false, true}) {
    SCOPED_TRACE(byRename ? "by a rename" : "in place");
    Scratch scratch;
    const std::string path = scratch.file("rec.txt");
    auto record = openRecord(path);
    record->recordDownload(definitionOf("3 INBOD 1"), 1, sent);
    if (byRename) {
      // As EntriesFollowThePathAfterAnEditorSaved: the old file kept aside first.
      write(scratch.file("rec.tmp"), utf16);
      std::filesystem::rename(path, scratch.file("rec.bak"));
      std::filesystem::rename(scratch.file("rec.tmp"), path);
    } else {
      write(path, utf16);
    }
    std::string message;
    try {
      record->recordDownload(definitionOf("4 IIMTW 2"), 1, sent);
    } catch (const std::runtime_error& problem) {
      message = problem.what();
    }
    EXPECT_EQ(message, "cannot append to the record " + path +
                           ": the file is in UTF-16 (Notepad calls it \"Unicode\"): save it as UTF-8 or ANSI and give it "
                           "again; the download of 4 IIMTW 2 (sent, not confirmed) is not in it");
    EXPECT_TRUE(contentsOf(path) == utf16);
  }
}

// An entry cut at every byte of its append, behind an entry of the same
// memory location. Read as a plan, the record gives its whole entries, or
// refuses naming the cut line; after the next entry it is a plan again. A
// cut right behind the definition leaves a whole line, which no one can
// tell from one typed last: it stays, and the plan names it.
TEST(RecordFile, AnEntryCutAtEveryByteLeavesAPlanOnceTheNextIsWritten) {
  Scratch scratch;
  const std::string path = scratch.file("rec.txt");
  const std::string whole = "3 INBOD 1\n" + goodComment;
  const std::string cutEntry = "3 INBOD 2\n# 2026-12-25T11:04:00+01:00  COM3  good\n";
  const std::string secondDefinition =
      "record:3: memory location 3 is defined already at record:1; the second definition would replace the first";
  for (std::size_t cut = 0; cut <= cutEntry.size(); ++cut) {
    const std::string left = cutEntry.substr(0, cut);
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes: " + left);
    const bool definitionWhole = left == "3 INBOD 2" || left == "3 INBOD 2\n";
    const bool entryWhole = cut + 1 >= cutEntry.size();  // its comment whole, line end or not
    write(path, whole + left);
    const std::vector<std::string> before = planOf(path);
    if (entryWhole)
      EXPECT_EQ(before, (std::vector<std::string>{"3 INBOD 2"}));
    else if (!before.empty() && before.front() != "3 INBOD 1")
      EXPECT_TRUE(before.front().starts_with("record:3: ")) << before.front();
    else
      EXPECT_EQ(before, (std::vector<std::string>{"3 INBOD 1"}));

    openRecord(path)->recordDownload(definitionOf("5 SDDBT 3"), 1, sent);
    const std::vector<std::string> after = planOf(path);
    if (definitionWhole)
      EXPECT_EQ(after, (std::vector<std::string>{secondDefinition})) << contentsOf(path);
    else
      EXPECT_EQ(after, (std::vector<std::string>{entryWhole ? "3 INBOD 2" : "3 INBOD 1", "5 SDDBT 3"}))
          << contentsOf(path);
  }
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
