// Records in newest-first order that are found by their key in constant time. A table carries no lock.
#pragma once

#include <cstddef>
#include <utility>

#include "utils/list.h"
#include "utils/memory.h"
#include "utils/ref.h"

namespace qv {

// The table holds one reference. Take another to use a record across a step that may remove it; `linked()` then tells
// whether it is still in its table.
class TableRecord : public RefCounted, public ListNode {
private:
    template <class Record>
    friend class RecordTable;

    TableRecord* next_in_bucket_ = nullptr;
    size_t hash_ = 0;
};

// Record derives from TableRecord and has a type `Key`, `key()`, `has_key(Key)` and a static `hash(Key)`. Keys are
// unique. Adding never fails: without memory for more buckets the chains just grow longer.
template <class Record>
class RecordTable {
public:
    using Key = typename Record::Key;

    struct Buckets {
        MemPtr<TableRecord*[]> heads;
        size_t count = 0;
    };

    RecordTable() = default;
    ~RecordTable() { clear(); }

    [[nodiscard]] bool empty() const { return records_.empty(); }
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] Record* newest() const { return records_.first(); }

    // A walk may remove the record that it is at.
    [[nodiscard]] auto begin() const { return records_.begin(); }
    [[nodiscard]] auto end() const { return records_.end(); }

    [[nodiscard]] Record* find(Key key) const {
        for (TableRecord* link = bucket(Record::hash(key)); link != nullptr; link = link->next_in_bucket_) {
            if (auto* record = static_cast<Record*>(link); record->has_key(key)) return record;
        }
        return nullptr;
    }

    // The allocation that the next `add` wants, for a caller that must not allocate while it holds its lock.
    [[nodiscard]] Buckets room_for_one_more() const {
        if (size_ < few || size_ < buckets_.count) return {};
        return {.heads = try_alloc_array<TableRecord*>(size_ * growth), .count = size_ * growth};
    }

    Record& add(Ref<Record> record) { return add(std::move(record), room_for_one_more()); }

    Record& add(Ref<Record> record, Buckets room) {
        if (room.heads) rehash(std::move(room));
        Record& added = *record.detach();
        added.hash_ = Record::hash(added.key());
        chain(added);
        records_.prepend(added);
        ++size_;
        return added;
    }

    // Hands out the table's reference; null for a record that has been removed already.
    Ref<Record> remove(Record& record) {
        if (!record.linked()) return nullptr;
        TableRecord** link = &bucket(record.hash_);
        while (*link != &record) link = &(*link)->next_in_bucket_;
        *link = record.next_in_bucket_;
        record.unlink();
        if (--size_ == 0) buckets_ = {};
        return Ref<Record>::adopt(&record);
    }

    void clear() {
        while (Record* record = newest()) remove(*record);
    }

private:
    // So few records share one bucket that needs no memory.
    static constexpr size_t few = 8;
    static constexpr size_t growth = 4;

    TableRecord*& bucket(size_t hash) const {
        return buckets_.heads ? buckets_.heads[hash % buckets_.count] : only_bucket_;
    }

    void chain(TableRecord& record) { record.next_in_bucket_ = std::exchange(bucket(record.hash_), &record); }

    void rehash(Buckets buckets) {
        buckets_ = std::move(buckets);
        only_bucket_ = nullptr;
        for (Record& record : records_) chain(record);
    }

    NodeList<Record> records_;
    size_t size_ = 0;
    Buckets buckets_;
    mutable TableRecord* only_bucket_ = nullptr;
};

}  // namespace qv
