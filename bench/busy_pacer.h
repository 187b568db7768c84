#pragma once

namespace kz417::bench {

// The baseline: one download's 100 bytes paced to DEVICE the way the tool
// paces them (0.1 s before each frame, 0.01 s after each of a frame's first
// nine bytes, the pause starting once the byte has been drained), but
// spinning on the clock instead of sleeping. Runs in a process of its own so
// its processor time is taken like the tool's. Returns an exit status.
int paceBusily(const char* device);

}  // namespace kz417::bench
