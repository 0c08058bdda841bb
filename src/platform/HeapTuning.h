#pragma once

namespace stillwave {

// Keeps the memory of freed frame-sized blocks in the process for the next frame. Left to
// itself the C library maps each block that large on its own and unmaps it when it is freed,
// or trims the free top of its heap once a frame's work is done, so that every frame paid for
// its buffers again in page faults. Called once at start-up; what stays kept is bounded.
void KeepFrameMemory();

}  // namespace stillwave
