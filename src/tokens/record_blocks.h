#pragma once

#include <cstddef>

namespace monitor {

// Memory for the compact records' blocks, kept apart from the general heap.
// A record's block is over a kilobyte; the general allocator answers every
// request of that size by first merging all the small chunks freed since
// the last one, which are the parsed messages' nodes, so each new record
// would cost the parser its warm, ready-made chunks. Blocks of up to
// LARGEST_POOLED_BLOCK bytes are cut instead from large chunks mapped
// straight from the system, and reused by size, blocks freed in bulk lowest
// address first; larger ones go to the general heap.
//
// Chunks live as long as the process, so a block freed on another thread
// than the one that took it stays valid memory; each thread keeps its own
// lists, so no two threads share one.
inline constexpr std::size_t LARGEST_POOLED_BLOCK = 4096;

void* allocate_record_block(std::size_t bytes);
// `bytes` as it was allocated with.
void free_record_block(void* block, std::size_t bytes);

// The bytes of pooled blocks this thread has handed out and not had back,
// rounded to their size classes: memory in use that the general heap's own
// figures do not show.
std::size_t record_block_bytes_in_use();

}  // namespace monitor
