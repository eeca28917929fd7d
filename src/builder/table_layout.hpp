// Where the entries of one directory table go and how they are linked: the
// chain (table order, each right link naming the next entry, entries packed)
// or the console form (a balanced search tree, no entry across a sector).
// The kept layout lays nothing out: a converted image's tables, entries and
// file data stay where its source has them (see image_plan.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace diskorra {

enum class TableLayout { Chain, Console, Keep };

struct TablePlan {
    std::vector<std::size_t> writeOrder;  // indexes into the sorted entries, in the order they are stored
    std::vector<std::int64_t> offset;     // per sorted entry: its record's byte from the table's start
    std::vector<std::uint32_t> left;      // per sorted entry: links in 4-byte units, 0 for none
    std::vector<std::uint32_t> right;
    std::uint32_t size = 0;               // the size recorded for the table
    std::int64_t stored = 0;              // bytes it occupies: whole sectors, 0xFF after the entries
    std::int64_t farthest = 0;            // largest record offset, which a 16-bit link must reach
};

// Plans a table whose entries, already sorted, have names of the given byte
// lengths, in the chain or console layout.
TablePlan planTable(const std::vector<std::size_t>& nameBytes, TableLayout layout);

} // namespace diskorra
