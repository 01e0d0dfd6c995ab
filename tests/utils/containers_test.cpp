/*
 * Runs the intrusive list, the hash table and the byte reader and writer on small inputs and
 * compares their full results. In the list and table tests the leak check is declared ahead of the
 * container, so it is destroyed after it.
 */
#include <gmock/gmock.h>

#include "support/environment.h"
#include "support/leaks.h"
#include "utils/bytes.h"
#include "utils/hash_table.h"
#include "utils/list.h"

namespace qv {
namespace {

using testing::ElementsAre;

struct Letter : ListNode {
    Letter(int letter_rank, char letter_name) : rank{letter_rank}, name{letter_name} {}
    int rank;
    char name;
};

std::string names(const NodeList<Letter>& list) {
    std::string text;
    for (const Letter& letter : list) text += letter.name;
    return text;
}

TEST(NodeList, SortsStablyAndLetsAWalkDeleteItsNode) {
    const test::LeakCheck leaks{&qv_checked_state};
    OwningNodeList<Letter> list;
    EXPECT_EQ(node_list_pop_front(list), nullptr);
    // The ranks arrive as 2, 3, 2, 1; b has to stay ahead of c, which shares its rank.
    for (const auto& [rank, name] : {std::pair{2, 'b'}, {3, 'd'}, {2, 'c'}, {1, 'a'}}) {
        node_list_insert_sorted(list, *new Letter{rank, name}, [](auto& a, auto& b) { return a.rank < b.rank; });
    }
    EXPECT_EQ(names(list), "abcd");
    // The body destroys the node the loop stands on, so the iterator must have its successor
    // beforehand.
    for (Letter& letter : list) {
        if (letter.rank == 2) delete &letter;
    }
    // Appending a linked node moves it: a, d becomes d, a.
    list.append(*list.first());
    EXPECT_EQ(names(list), "da");
}

struct Key {
    uint16_t bucket;
    int id;
    [[nodiscard]] uint16_t hash() const { return bucket; }
    bool operator==(const Key&) const = default;
};

TEST(HashTable, ReplacesRemovesAndWalksInBucketOrder) {
    const test::LeakCheck leaks{&qv_checked_state};
    HashTable<Key, int> table;
    hash_table_insert(table, {999, 0}, 5);
    hash_table_insert(table, {9, 0}, 4);
    hash_table_insert(table, {3, 0}, 1);
    hash_table_insert(table, {3, 1}, 2);
    hash_table_insert(table, {3, 0}, 3);
    std::vector<int> values;
    table.for_each([&](int value) { values.push_back(value); });
    EXPECT_THAT(values, ElementsAre(2, 3, 4, 5));

    EXPECT_EQ(hash_table_remove(table, {3, 7}), 0);
    EXPECT_EQ(hash_table_remove(table, {3, 1}), 2);
    EXPECT_EQ(hash_table_lookup(table, {3, 1}), 0);
    EXPECT_EQ(hash_table_lookup(table, {999, 0}), 5);
    EXPECT_EQ(table.size(), 3U);
}

TEST(Bytes, ReaderAndWriterFailForGoodAtTheEnd) {
    test::ByteString buffer(7);
    ByteWriter out{buffer};
    EXPECT_TRUE(out.be_u16(0x0102).text_field("abcd", 3).u8('x').ok());
    // Six of the seven bytes are taken. The u16 does not fit, and the u8 after it is refused
    // although it would, so the last byte stays 00.
    EXPECT_FALSE(out.le_u16(0xFFFF).u8(0xFF).ok());
    EXPECT_EQ(buffer, test::hex("01 02 61 62 00 78 00"));

    ByteReader in{out.written()};
    EXPECT_EQ(in.le_u16(), 0x0201);
    EXPECT_EQ(in.terminated_text(), "ab");
    EXPECT_TRUE(in.ok());
    // The remaining 0x78 has no terminator, so this read fails and the next one yields 0.
    EXPECT_EQ(in.terminated_text(), "");
    EXPECT_EQ(in.u8(), 0);
    EXPECT_FALSE(in.ok());
}

}  // namespace
}  // namespace qv
