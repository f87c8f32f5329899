#include "tokens/record_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace monitor {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every block comes from the general heap, so a
// stray read or write of a record is caught as it would be anywhere else.
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif

constexpr std::size_t GRANULE = 32;  // keeps every block aligned for its slots
constexpr std::size_t CHUNK_BYTES = 2 * 1024 * 1024;  // one huge page

// Chunks are mapped straight from the system: the general allocator would
// answer a request this large, like a record's, by first merging the
// parser's freed chunks. Each is aligned to, and asks for, a huge page: an
// update lands on a record anywhere in a pool of hundreds of megabytes, and
// with small pages nearly every one of them first misses the address
// translation cache.
char* map_chunk()
{
    const std::size_t mapped = 2 * CHUNK_BYTES;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + CHUNK_BYTES - 1) & ~(CHUNK_BYTES - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + CHUNK_BYTES;
    if (start + mapped > end)
        munmap(reinterpret_cast<void*>(end), start + mapped - end);
    madvise(reinterpret_cast<void*>(aligned), CHUNK_BYTES, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

std::size_t size_class(std::size_t bytes)
{
    return std::max<std::size_t>(1, (bytes + GRANULE - 1) / GRANULE);
}

class BlockPool {
public:
    void* allocate(std::size_t bytes)
    {
        const std::size_t granules = size_class(bytes);
        in_use_ += granules * GRANULE;
        if (void* reused = free_[granules].take())
            return reused;
        const std::size_t size = granules * GRANULE;
        if (left_ < size)
            start_chunk();
        void* block = next_;
        next_ += size;
        left_ -= size;
        return block;
    }

    void free(void* block, std::size_t bytes)
    {
        const std::size_t granules = size_class(bytes);
        in_use_ -= granules * GRANULE;
        free_[granules].give(block);
    }

    // Wraps below zero on a thread that frees more than it took.
    std::size_t bytes_in_use() const { return in_use_; }

private:
    // The free blocks of one size, taken last given first: a block freed a
    // moment ago may still be in the cache. Blocks freed in bulk (a cleanup,
    // a store let go) lie scattered in the order their records were held;
    // handed out in that order, each new record would land far from the one
    // before, and every one of its lines would miss the cache and, often,
    // the address translation cache. So once more than a few blocks have
    // been given since the last take that sorted, those are put in address
    // order, to be taken lowest first, one after another as from a fresh
    // chunk. Each block is sorted once, at a few steps' cost.
    class FreeList {
    public:
        void* take()
        {
            if (blocks_.empty())
                return nullptr;
            if (unordered_ > FEW) {
                // Descending, so that the lowest address is taken first.
                std::sort(blocks_.end() - static_cast<std::ptrdiff_t>(unordered_), blocks_.end(),
                    std::greater<> {});
                unordered_ = 0;
            }
            void* block = blocks_.back();
            blocks_.pop_back();
            unordered_ -= unordered_ > 0 ? 1 : 0;  // the back was given last
            // The next record of this size will be written into the next
            // block whole: have its lines on their way now, while the parser
            // works on the messages in between.
            if (!blocks_.empty())
                prefetch_for_writing(blocks_.back(), block_bytes_);
            return block;
        }

        void give(void* block)
        {
            try {
                blocks_.push_back(block);
                ++unordered_;
            } catch (const std::bad_alloc&) {
                // Out of memory for the list: the block is left unused
                // rather than failing the record being freed.
            }
        }

        void set_block_bytes(std::size_t bytes) { block_bytes_ = bytes; }

    private:
        static void prefetch_for_writing(const void* block, std::size_t size)
        {
            constexpr std::size_t CACHE_LINE = 64;
            const char* const start = static_cast<const char*>(block);
            for (std::size_t offset = 0; offset < size; offset += CACHE_LINE)
                __builtin_prefetch(start + offset, 1);
        }

        static constexpr std::size_t FEW = 32;

        std::vector<void*> blocks_;
        std::size_t unordered_ = 0;  // the blocks at the back given since the last sort
        std::size_t block_bytes_ = 0;
    };

    static constexpr std::size_t CLASSES = LARGEST_POOLED_BLOCK / GRANULE + 1;

    // The rest of the current chunk is filed as a free block of its size.
    void start_chunk()
    {
        if (left_ >= GRANULE)
            free_[left_ / GRANULE].give(next_);
        next_ = map_chunk();
        left_ = CHUNK_BYTES;
    }

    std::array<FreeList, CLASSES> free_ = [] {
        std::array<FreeList, CLASSES> lists;
        for (std::size_t granules = 0; granules < CLASSES; ++granules)
            lists[granules].set_block_bytes(granules * GRANULE);
        return lists;
    }();
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t in_use_ = 0;
};

BlockPool& pool()
{
    // Never destroyed: blocks may be freed by records that outlive the
    // thread, or are destroyed after it at exit.
    thread_local BlockPool* const blocks = new BlockPool;
    return *blocks;
}

}  // namespace

void* allocate_record_block(std::size_t bytes)
{
    if (!POOLED || bytes > LARGEST_POOLED_BLOCK)
        return ::operator new(bytes);
    return pool().allocate(bytes);
}

std::size_t record_block_bytes_in_use()
{
    return POOLED ? pool().bytes_in_use() : 0;
}

void free_record_block(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    if (!POOLED || bytes > LARGEST_POOLED_BLOCK)
        ::operator delete(block);
    else
        pool().free(block, bytes);
}

}  // namespace monitor
