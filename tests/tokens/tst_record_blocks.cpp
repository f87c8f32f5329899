#include "tokens/record_blocks.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using monitor::allocate_record_block;
using monitor::free_record_block;
using monitor::LARGEST_POOLED_BLOCK;
using monitor::record_block_bytes_in_use;

namespace {

struct Block {
    unsigned char* bytes;
    std::size_t size;
    unsigned char mark;
};

bool holds_its_mark(const Block& block)
{
    for (std::size_t i = 0; i < block.size; ++i) {
        if (block.bytes[i] != block.mark)
            return false;
    }
    return true;
}

}  // namespace

class TestRecordBlocks : public QObject {
    Q_OBJECT

private slots:
    void live_blocks_never_overlap();
    void blocks_freed_in_bulk_come_back_in_address_order();
};

// Blocks of every size, pooled and not, taken and freed in random order;
// each is filled with its own mark, which no other block may overwrite, and
// each is aligned for a record's slots. The pool's count of bytes in use
// covers the live pooled blocks and is back where it started once all are
// freed (a build that pools nothing counts nothing).
void TestRecordBlocks::live_blocks_never_overlap()
{
    const std::size_t in_use_before = record_block_bytes_in_use();
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> size(0, LARGEST_POOLED_BLOCK + 200);
    std::vector<Block> live;
    for (int step = 0; step < 20'000; ++step) {
        if (!live.empty() && random() % 5 < 2) {
            const std::size_t victim = random() % live.size();
            QVERIFY(holds_its_mark(live[victim]));
            free_record_block(live[victim].bytes, live[victim].size);
            live[victim] = live.back();
            live.pop_back();
            continue;
        }
        Block block { nullptr, size(random), static_cast<unsigned char>(step) };
        block.bytes = static_cast<unsigned char*>(allocate_record_block(block.size));
        QVERIFY(block.bytes != nullptr);
        QCOMPARE(reinterpret_cast<std::uintptr_t>(block.bytes) % alignof(std::uint64_t), 0u);
        std::memset(block.bytes, block.mark, block.size);
        live.push_back(block);
    }
    std::size_t pooled_bytes = 0;
    for (const Block& block : live)
        pooled_bytes += block.size <= LARGEST_POOLED_BLOCK ? block.size : 0;
    const std::size_t in_use = record_block_bytes_in_use() - in_use_before;
    QVERIFY(in_use == 0 || in_use >= pooled_bytes);
    QVERIFY(in_use < pooled_bytes + 32 * live.size());
    for (const Block& block : live) {
        QVERIFY(holds_its_mark(block));
        free_record_block(block.bytes, block.size);
    }
    free_record_block(nullptr, 0);
    QCOMPARE(record_block_bytes_in_use(), in_use_before);
}

// Blocks freed in bulk, in no order, are handed out again lowest address
// first, one after another; a couple freed just now come back last freed
// first. On a thread of its own, whose pool starts empty.
void TestRecordBlocks::blocks_freed_in_bulk_come_back_in_address_order()
{
    constexpr std::size_t SIZE = 1000;
    constexpr std::size_t COUNT = 256;
    bool pooled = false;
    std::vector<void*> first, again;
    void* low = nullptr;
    void* high = nullptr;
    void* reused = nullptr;
    std::thread([&] {
        const std::size_t in_use_before = record_block_bytes_in_use();
        for (std::size_t i = 0; i < COUNT; ++i)
            first.push_back(allocate_record_block(SIZE));
        pooled = record_block_bytes_in_use() != in_use_before;
        std::vector<void*> shuffled = first;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
        for (void* block : shuffled)
            free_record_block(block, SIZE);
        for (std::size_t i = 0; i < COUNT; ++i)
            again.push_back(allocate_record_block(SIZE));
        low = again.front();
        high = again.back();
        free_record_block(low, SIZE);
        free_record_block(high, SIZE);
        reused = allocate_record_block(SIZE);
    }).join();
    if (!pooled)
        QSKIP("this build takes every block from the general heap");
    QVERIFY(std::is_sorted(again.begin(), again.end(), std::less<> {}));
    std::sort(first.begin(), first.end(), std::less<> {});
    QVERIFY(again == first);
    QCOMPARE(reused, high);
}

QTEST_APPLESS_MAIN(TestRecordBlocks)
#include "tst_record_blocks.moc"
