#pragma once

#include <vector>

#include "app/command_line.h"
#include "platform/tool_platform.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

class DownloadRecord;

// --send: the definitions go to sendPort's device with no dialogue; the frames
// are counted on standard error (one line rewritten on a terminal, a line
// each otherwise). The exit status: 0 once the last byte has left the
// device, 1 when the device cannot be used or fails, 128 + n after signal n.
int runSendCommand(const std::vector<SentenceDefinition>& definitions, const CommandLine& options,
                   DownloadRecord* record, const ToolPlatform& platform);

// --dry-run: each definition's line and its ten frames on standard output,
// then on standard error how many were listed and that nothing was sent;
// nothing is opened or sent.
int runDryRun(const std::vector<SentenceDefinition>& definitions);

}  // namespace kz417
