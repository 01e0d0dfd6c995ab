// A hash table with a fixed number of buckets. It carries no lock.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

#include "utils/list.h"

namespace qv {

// A key's hash is its bucket; one beyond the table's range lands in the last bucket.
template <class Key>
concept HashKey = std::equality_comparable<Key> && requires(const Key& key) {
    { key.hash() } -> std::convertible_to<uint16_t>;
};

// Value{} stands for "absent", so values are usually pointers.
template <HashKey Key, class Value, uint16_t bucket_count = 16>
class HashTable {
public:
    [[nodiscard]] size_t size() const { return size_; }

    // Visits the values in bucket order, the newest first within a bucket. The visitor may remove the one it is given.
    template <class Visitor>
    void for_each(Visitor visit) const {
        for (const Bucket& bucket : buckets_) {
            for (const Entry& entry : bucket) visit(Value{entry.value});
        }
    }

    // Replaces the value of a key that is already present.
    friend void hash_table_insert(HashTable& table, const Key& key, Value value) {
        Entry* entry = table.find(key);
        if (entry == nullptr) {
            entry = new Entry{key};
            table.buckets_[bucket_of(key)].prepend(*entry);
            ++table.size_;
        }
        entry->value = std::move(value);
    }

    friend Value hash_table_lookup(const HashTable& table, const Key& key) {
        const Entry* entry = table.find(key);
        return entry != nullptr ? entry->value : Value{};
    }

    // Returns the value that the key had.
    friend Value hash_table_remove(HashTable& table, const Key& key) {
        Entry* entry = table.find(key);
        if (entry == nullptr) return Value{};
        Value value = std::move(entry->value);
        delete entry;
        --table.size_;
        return value;
    }

private:
    struct Entry : ListNode {
        explicit Entry(const Key& entry_key) : key{entry_key} {}
        Key key;
        Value value{};
    };
    using Bucket = OwningNodeList<Entry>;

    static uint16_t bucket_of(const Key& key) { return std::min<uint16_t>(key.hash(), bucket_count - 1); }

    Entry* find(const Key& key) const {
        for (Entry& entry : buckets_[bucket_of(key)]) {
            if (entry.key == key) return &entry;
        }
        return nullptr;
    }

    std::array<Bucket, bucket_count> buckets_;
    size_t size_ = 0;
};

}  // namespace qv
