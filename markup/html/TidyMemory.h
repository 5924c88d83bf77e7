#pragma once
// Tidy's memory for one document, freed whole when the document is done with.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <tidy/tidy.h>

namespace epub {

// Tidy's memory for one document. Tidy never frees the attributes of an XML declaration that
// the end of the text cuts off (as in "<p>x</p><?xml version="1.0""), so each such page leaked;
// whatever is still allocated when the document has been released is freed here.
class TidyMemory {
public:
    TidyMemory() { state_.blocks.next = state_.blocks.previous = &state_.blocks; }
    TidyMemory(const TidyMemory&) = delete;
    TidyMemory& operator=(const TidyMemory&) = delete;
    ~TidyMemory() {
        while (state_.blocks.next != &state_.blocks) release(&state_.base, state_.blocks.next + 1);
    }

    TidyAllocator* allocator() { return &state_.base; }

private:
    // Every block starts with this header (a link of a circular list), sized to keep the part
    // that Tidy gets aligned.
    struct alignas(std::max_align_t) Block {
        Block* next;
        Block* previous;
    };
    struct State {
        TidyAllocator base;
        Block blocks;
    };

    static void link(TidyAllocator* self, Block* block) {
        Block& list = reinterpret_cast<State*>(self)->blocks;
        block->next = list.next;
        block->previous = &list;
        list.next->previous = block;
        list.next = block;
    }
    static void unlink(Block* block) {
        block->previous->next = block->next;
        block->next->previous = block->previous;
    }
    // As Tidy's own allocator: a failed allocation or a broken tree ends the process.
    [[noreturn]] static void panic(TidyAllocator*, ctmbstr message) {
        std::fprintf(stderr, "%s\n", message ? reinterpret_cast<const char*>(message) : "Out of memory!");
        std::abort();
    }
    static void* allocate(TidyAllocator* self, size_t bytes) {
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
        if (!block) panic(self, nullptr);
        link(self, block);
        return block + 1;
    }
    static void* reallocate(TidyAllocator* self, void* memory, size_t bytes) {
        if (!memory) return allocate(self, bytes);
        Block* block = static_cast<Block*>(memory) - 1;
        unlink(block);
        auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + bytes));
        if (!moved) panic(self, nullptr);
        link(self, moved);
        return moved + 1;
    }
    static void release(TidyAllocator*, void* memory) {
        if (!memory) return;
        Block* block = static_cast<Block*>(memory) - 1;
        unlink(block);
        std::free(block);
    }

    static constexpr TidyAllocatorVtbl functions{allocate, reallocate, release, panic};
    State state_{{&functions}, {}};
};

}  // namespace epub
