// The sentence reader and the field table on any bytes from a bus, cut into
// reads of any sizes: no crash, no undefined behaviour; the same sentences
// whichever way the bytes were cut; every sentence printable, with its
// fields as its commas say; every line of the table printable and either a
// definition of an address seen, which the plan reader takes, or a '#'
// comment, and within 80 columns; and so every line of a plan held against
// that table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fields/field_table.h"
#include "fields/plan_check.h"
#include "fields/sentence_reader.h"
#include "fields/table_text.h"
#include "fuzz_keys.h"
#include "plan/definition_list.h"
#include "sentence/definition_line.h"

using namespace kz417;

namespace {

std::vector<ReadSentence> readWhole(std::string_view bytes, ReaderCounts& counts) {
  SentenceReader reader;
  reader.feed(bytes);
  reader.endOfInput();
  counts = reader.counts();
  return reader.take();
}

void checkSentence(const ReadSentence& sentence) {
  fuzz::check(!sentence.text.empty() && (sentence.text[0] == '$' || sentence.text[0] == '!'),
              "a sentence that does not start with '$' or '!'");
  fuzz::check(sentence.text.size() <= SentenceReader::longestKept, "a sentence longer than the reader keeps");
  for (char byte : sentence.text)
    fuzz::check(static_cast<unsigned char>(byte) >= 0x20 && static_cast<unsigned char>(byte) <= 0x7E,
                "a sentence holding a byte outside printable ASCII");
  fuzz::check(!sentence.address.empty(), "a sentence without an address");
  fuzz::check(sentence.address.find_first_of(",*") == std::string::npos, "an address holding ',' or '*'");
  const std::string_view text(sentence.text);
  const std::string_view body = text.substr(1, text.find('*') == std::string_view::npos ? text.size() - 1
                                                                                        : text.find('*') - 1);
  std::size_t commas = 0;
  for (char byte : body) commas += byte == ',' ? 1 : 0;
  fuzz::check(sentence.fields.size() == commas, "fields other than the commas say");
  fuzz::check(sentence.overLong == (sentence.text.size() + 2 > SentenceReader::longestAllowed),
              "over-long told wrongly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the reads, the rest is the bus.
  const std::size_t step = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ReaderCounts wholeCounts;
  const std::vector<ReadSentence> whole = readWhole(bytes, wholeCounts);

  SentenceReader reader;
  FieldTable table;
  std::vector<ReadSentence> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    reader.feed(bytes.substr(at, step));
    for (ReadSentence& sentence : reader.take()) pieces.push_back(std::move(sentence));
  }
  reader.endOfInput();
  for (ReadSentence& sentence : reader.take()) pieces.push_back(std::move(sentence));

  fuzz::check(pieces.size() == whole.size(), "other sentences when the bytes come in pieces");
  fuzz::check(reader.counts().skippedBytes == wholeCounts.skippedBytes &&
                  reader.counts().brokenSentences == wholeCounts.brokenSentences,
              "other counts when the bytes come in pieces");
  fuzz::check(reader.counts().sentences == static_cast<long>(pieces.size()), "sentences miscounted");
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    fuzz::check(pieces[i].text == whole[i].text && pieces[i].line == whole[i].line,
                "another sentence when the bytes come in pieces");
    checkSentence(pieces[i]);
    table.add(pieces[i], static_cast<double>(i));
  }

  auto printableAndNarrow = [](const std::string& line) {
    for (char byte : line)
      fuzz::check(static_cast<unsigned char>(byte) >= 0x20 && static_cast<unsigned char>(byte) <= 0x7E,
                  "a line holding a byte outside printable ASCII");
    fuzz::check(line.size() <= lineWidth, "a line wider than 80 columns");
  };
  // Every kind of planned location: an address of the catalogue, an XDR
  // type, a proprietary address, PHLV, one seen on this bus.
  std::string planText = "1 GPRMC 3\n2 IIXDR C 2\n3 PXYZ 1\n4 PHLV 6\n5 YXXDR U 10\n";
  if (!pieces.empty() && readDefinitionLine("6 " + pieces.front().address + " 1").value)
    planText += "6 " + pieces.front().address + " 1\n";
  const DefinitionList plan = readPlanText(planText, "plan.txt");
  fuzz::check(plan.refusal.empty(), "the fuzzer's own plan refused");
  for (const std::string& line :
       checkPlan(plan.definitions, table, reader.counts(), PlanView{"plan.txt", "fuzz", true, 1e9}).lines)
    printableAndNarrow(line);

  for (const std::string& line : tableLines(table, reader.counts(), TableView{"fuzz", true, 1e9, {}})) {
    printableAndNarrow(line);
    if (line.empty() || line.starts_with("# ")) continue;
    // Behind a memory location, the whole line is a line of a plan, for an
    // address seen that the dialogue takes as it stands.
    const auto read = readDefinitionLine("5 " + line);
    fuzz::check(read.value.has_value(), "a definition line the plan reader refuses");
    fuzz::check(table.entries().count(read.value->address) == 1, "a definition line for an address not seen");
    fuzz::check(addressRefusal(read.value->address).empty(), "a definition line for an address the dialogue refuses");
  }
  return 0;
}
